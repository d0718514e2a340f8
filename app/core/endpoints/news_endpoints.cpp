/*
 * Loads the two home news feeds through one shared page reader and looks up quotes for a list of
 * symbols. Request and parse failures reach the caller.
 */
#include "app/core/endpoints/news_endpoints.h"

#include "app/core/endpoints/endpoint_rules.h"

namespace orvex::endpoints {

namespace {

QCoro::Task<NewsPage> newsPage(
    OrvexApi &api, QString path, std::optional<QString> cursor, qint64 limit, qint64 offset)
{
    // Offset and limit go out on each request, even when a cursor is added as well.
    QueryItems query {{QStringLiteral("offset"), QString::number(offset)},
        {QStringLiteral("limit"), QString::number(limit)}};
    addWhenNonEmpty(query, QStringLiteral("cursor"), cursor);
    auto call = api.get(std::move(path), {.query = std::move(query)});
    const boost::json::object answer = co_await call;
    co_return NewsPage::fromJson(answer);
}

} // namespace

QCoro::Task<NewsPage> homeMarketNews(
    OrvexApi &api, std::optional<QString> cursor, qint64 limit, qint64 offset)
{
    return newsPage(
        api, QStringLiteral("/api/v1/home/market-news"), std::move(cursor), limit, offset);
}

QCoro::Task<NewsPage> homeStockNews(
    OrvexApi &api, std::optional<QString> cursor, qint64 limit, qint64 offset)
{
    return newsPage(
        api, QStringLiteral("/api/v1/home/stock-news"), std::move(cursor), limit, offset);
}

QCoro::Task<NewsQuotes> homeNewsQuotes(OrvexApi &api, QStringList symbols)
{
    // Without this check an empty list would send a "symbols" item with no value.
    if (symbols.isEmpty())
        co_return NewsQuotes {};
    // The symbols travel as one comma-separated item, so AAPL and MSFT become "AAPL,MSFT".
    auto call = api.get(QStringLiteral("/api/v1/home/stock-news/quotes"),
        {.query = {{QStringLiteral("symbols"), symbols.join(QLatin1Char(','))}},
            .background = true});
    const boost::json::object answer = co_await call;
    // The lookup result points into `answer`, so it is parsed while that object is still alive.
    co_return parseNewsQuotes(json::find(answer, "stock_quotes"));
}

} // namespace orvex::endpoints
