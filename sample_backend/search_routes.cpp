/*
 * Answers a symbol search with three lists: matching stocks, matching funds and news on the stocks
 * found. The search function checks the query arguments first, then lets matches rank the
 * companies and funds of the universe, and finally picks stories by the tickers in the stock rows.
 * The news therefore depends on the stock result and has to be gathered after it.
 */
#include "sample_backend/search_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <algorithm>

namespace orvex::sample {

namespace {

// How well a symbol and name answer the query: exact symbol, symbol prefix, name; none else.
std::optional<int> rank(const QString &query, const QString &symbol, const QString &name)
{
    // The tests run from strict to loose, since an exact symbol also passes the prefix test: for
    // "ab", AB scores 0 and ABC scores 1. An empty query would match every symbol as a prefix, so
    // search skips matching for it.
    if (symbol.compare(query, Qt::CaseInsensitive) == 0)
        return 0;
    if (symbol.startsWith(query, Qt::CaseInsensitive))
        return 1;
    if (name.contains(query, Qt::CaseInsensitive))
        return 2;
    return std::nullopt;
}

boost::json::object resultRow(
    const QString &symbol, const QString &name, const char *type, QDate day)
{
    // The quote comes first, so that symbol, name and type are set on top of whatever it holds.
    boost::json::object row = quoteJson(dayQuote(symbol, day));
    row["symbol"] = jsonString(symbol);
    row["name"] = jsonString(name);
    row["type"] = type;
    return row;
}

// The best `limit` matches of `items`, best first, the universe's order within a rank.
template<typename Item>
boost::json::array matches(
    const std::vector<Item> &items, const QString &query, qint64 limit, const char *type, QDate day)
{
    // Holds pointers into `items`, which must stay unchanged until the rows are built.
    std::vector<std::pair<int, const Item *>> found;
    for (const Item &item : items) {
        if (const std::optional<int> score = rank(query, item.symbol, item.name))
            found.emplace_back(*score, &item);
    }
    std::stable_sort(
        found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    boost::json::array rows;
    for (const auto &[score, item] : found) {
        // Cutting off after the sort keeps the best matches, and quotes are computed just for the
        // rows returned.
        if (qint64(rows.size()) == limit)
            break;
        rows.push_back(resultRow(item->symbol, item->name, type, day));
    }
    return rows;
}

boost::json::array newsAbout(const boost::json::array &stocks, qint64 limit, QDate day)
{
    boost::json::array news;
    for (const SampleStory &story : stockStories(day)) {
        // Tested before adding, so a limit of 0 gives an empty list.
        if (qint64(news.size()) == limit)
            break;
        // A story is added once, even when it names several of the stocks found.
        const bool about = std::any_of(stocks.begin(), stocks.end(), [&story](const auto &row) {
            const auto &symbol = row.as_object().at("symbol").as_string();
            return story.tickers.contains(
                QString::fromUtf8(symbol.data(), qsizetype(symbol.size())));
        });
        if (about)
            news.push_back(story.toJson());
    }
    return news;
}

HttpResponse search(const HttpRequest &request, QDate day)
{
    const QUrlQuery query = request.query();
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    // A missing type means "all", while an empty one ("type=") is present and gets refused below.
    const QString type = query.hasQueryItem(QStringLiteral("type"))
        ? query.queryItemValue(QStringLiteral("type"))
        : QStringLiteral("all");
    if (!QStringList {"all", "stocks", "funds"}.contains(type))
        return badQuery(QStringLiteral("type"));
    const std::optional<qint64> limit = queryNumber(request, QStringLiteral("limit"), 20, 1, 100);
    if (!limit)
        return badQuery(QStringLiteral("limit"));
    const std::optional<qint64> newsLimit
        = queryNumber(request, QStringLiteral("newsLimit"), 0, 0, 20);
    if (!newsLimit)
        return badQuery(QStringLiteral("newsLimit"));
    const SampleUniverse &universe = SampleUniverse::instance();
    boost::json::array stocks;
    boost::json::array funds;
    if (!q.isEmpty() && type != QLatin1String("funds"))
        stocks = matches(universe.companies(), q, *limit, "stock", day);
    if (!q.isEmpty() && type != QLatin1String("stocks"))
        funds = matches(universe.funds(), q, *limit, "fund", day);
    // Has to run before `stocks` is moved into the answer. With type "funds" or an empty query
    // there are no stock rows and so no news.
    boost::json::array news = newsAbout(stocks, *newsLimit, day);
    return HttpResponse::json(boost::json::object {
        {"stocks", std::move(stocks)}, {"funds", std::move(funds)}, {"news", std::move(news)}});
}

} // namespace

void installSearchRoutes(SampleBackend &backend)
{
    // The clock is held by reference and asked on each request, so the answer follows the clock's
    // current day.
    userRoute(backend, SampleBackend::Method::Get, QStringLiteral("/api/v1/search"),
        [&clock = SampleMarketClock::of(backend)](
            const HttpRequest &request, const QString &) { return search(request, clock.day()); });
}

} // namespace orvex::sample
