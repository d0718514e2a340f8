#include "sample_backend/news_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

namespace orvex::sample {

namespace {

constexpr qint64 kDefaultLimit = 20;
constexpr qint64 kMaxLimit = 50;
constexpr qsizetype kMaxQuoteSymbols = 50;

// The opaque token that lets the next page continue where this one ended.
QString cursorFor(const QString &feed, qint64 offset)
{
    return QString::fromLatin1(QStringLiteral("%1:%2").arg(feed).arg(offset).toUtf8().toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

HttpResponse newsPage(const HttpRequest &request, const QString &feed,
    const std::vector<SampleStory> &stories, QDate day, bool withQuotes)
{
    const auto offset = queryNumber(request, QStringLiteral("offset"), 0, 0, 100000);
    if (!offset)
        return badQuery(QStringLiteral("offset"));
    const auto limit = queryNumber(request, QStringLiteral("limit"), kDefaultLimit, 1, kMaxLimit);
    if (!limit)
        return badQuery(QStringLiteral("limit"));
    const QUrlQuery query = request.query();
    if (query.hasQueryItem(QStringLiteral("cursor"))
        && query.queryItemValue(QStringLiteral("cursor")) != cursorFor(feed, *offset))
        return HttpResponse::error(409,
            QStringLiteral("The news feed has moved on. Reload it to see the latest stories."),
            QStringLiteral("cursor_expired"));

    const auto total = qint64(stories.size());
    const qint64 end = std::min(total, *offset + *limit);
    boost::json::array news;
    boost::json::object quotes;
    for (qint64 i = *offset; i < end; ++i) {
        const SampleStory &story = stories[std::size_t(i)];
        news.emplace_back(story.toJson());
        for (const QString &ticker : story.tickers)
            quotes[ticker.toStdString()] = quoteJson(dayQuote(ticker, day));
    }
    const bool hasMore = end < total;
    boost::json::object answer {{"news", std::move(news)}, {"has_more", hasMore},
        {"next_offset", hasMore ? end : 0}, {"filter_law_firm_news", false},
        {"cursor",
            hasMore ? boost::json::value(cursorFor(feed, end).toStdString())
                    : boost::json::value(nullptr)}};
    if (withQuotes)
        answer["stock_quotes"] = std::move(quotes);
    return HttpResponse::json(answer);
}

HttpResponse newsQuotes(const HttpRequest &request, QDate day)
{
    const QStringList symbols = request.query()
                                    .queryItemValue(QStringLiteral("symbols"))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (symbols.isEmpty() || symbols.size() > kMaxQuoteSymbols)
        return HttpResponse::error(400,
            QStringLiteral("Name between 1 and %1 symbols.").arg(kMaxQuoteSymbols),
            QStringLiteral("invalid_symbols"));
    boost::json::object quotes;
    for (const QString &symbol : symbols) {
        const QString ticker = symbol.trimmed().toUpper();
        if (SampleUniverse::instance().knows(ticker))
            quotes[ticker.toStdString()] = quoteJson(dayQuote(ticker, day));
    }
    return HttpResponse::json(boost::json::object {{"stock_quotes", std::move(quotes)}});
}

} // namespace

void installNewsRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/home/market-news"),
        [&clock](const HttpRequest &request, const QString &) {
            const QDate day = clock.day();
            return newsPage(request, QStringLiteral("market-news"), marketStories(day), day, false);
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/home/stock-news"),
        [&clock](const HttpRequest &request, const QString &) {
            const QDate day = clock.day();
            return newsPage(request, QStringLiteral("stock-news"), stockStories(day), day, true);
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/home/stock-news/quotes"),
        [&clock](const HttpRequest &request, const QString &) {
            return newsQuotes(request, clock.day());
        });
}

} // namespace orvex::sample
