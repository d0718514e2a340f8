/*
 * Serves the two home news feeds page by page, and quotes for the tickers in them. Each feed is
 * one long list per trading day, with flaws worked in at fixed positions, and newsPage cuts a
 * slice from it by offset and limit. No paging state is kept: a cursor only restates the feed and
 * the offset it belongs to. SampleNewsFeed holds the switches that make pages misbehave, and they
 * are read on each request.
 */
#include "sample_backend/news_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

namespace orvex::sample {

namespace {

constexpr qint64 kDefaultLimit = 20;
constexpr qint64 kMaxLimit = 50;
constexpr qsizetype kMaxQuoteSymbols = 100;
constexpr std::size_t kFeedLength = 300;

// The opaque token that lets the next page continue where this one ended.
QString cursorFor(const QString &feed, qint64 offset)
{
    // Nothing decodes the token: newsPage builds the expected one again and compares. For offset
    // 20 of the stock feed the text encoded is "stock-news:20", so a cursor does not fit the other
    // feed or another offset.
    return QString::fromLatin1(QStringLiteral("%1:%2").arg(feed).arg(offset).toUtf8().toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A feed as a news service serves it: several days of stories, some repeated a few places
// later, some without a link, some only over plain http or with a broken link, and law firms'
// investor alerts among them.
template<const std::vector<SampleStory> &(*daily)(QDate)>
std::vector<SampleStory> makeFeed(QDate day)
{
    std::vector<SampleStory> feed;
    // Days are visited from the back of this list until the feed is full, so the length cap can
    // cut the last day used partway through.
    const std::vector<QDate> days = recentTradingDays(day, 30);
    for (auto it = days.rbegin(); it != days.rend() && feed.size() < kFeedLength; ++it)
        for (const SampleStory &story : daily(*it)) {
            if (feed.size() == kFeedLength)
                break;
            feed.push_back(story);
        }
    // The first matching test wins, and stories change in place from front to back, so a repeat
    // copies its source as already altered. Story 10 gets a plain http link, for example, and
    // story 13 repeats it with that link; story 8 repeats story 7 without a link. The remainders
    // also keep i - 3 and i - 1 from going below zero.
    for (std::size_t i = 0; i < feed.size(); ++i) {
        SampleStory &story = feed[i];
        if (i % 9 == 4) {
            story = feed[i - 3];
        } else if (i % 23 == 7) {
            story.url.clear();
        } else if (i % 23 == 8) {
            // A repeat directly after its source, unlike the one three places later above.
            story = feed[i - 1];
        } else if (i % 13 == 6 && !story.tickers.isEmpty()) {
            // A story without tickers has no name for the alert's title, so it falls through to
            // the tests below.
            story.lawFirm = true;
            story.title = QStringLiteral("Investor alert: Hartwell & Pike investigates claims on "
                                         "behalf of %1 shareholders")
                              .arg(story.tickers.first());
            story.site = QStringLiteral("Newswire Releases");
        } else if (i % 7 == 3) {
            story.url.replace(QStringLiteral("https://"), QStringLiteral("http://"));
        } else if (i % 29 == 10) {
            story.url = QStringLiteral("news item %1").arg(i);
        }
    }
    return feed;
}

const std::vector<SampleStory> &stockFeed(QDate day)
{
    return writtenOn<makeFeed<stockStories>>(day);
}

const std::vector<SampleStory> &marketFeed(QDate day)
{
    return writtenOn<makeFeed<marketStories>>(day);
}

// Secure publisher links lead to the sample's own article pages when it serves them.
boost::json::object storyJson(
    const SampleStory &story, const QString &feed, qint64 index, const QUrl &articleOrigin)
{
    boost::json::object json = story.toJson();
    // The index is the position in the whole feed, not in the page, so it matches newsFeedStories
    // for the same day. Plain http, broken and empty links are passed on as they are.
    if (articleOrigin.isValid() && story.url.startsWith(QLatin1String("https://")))
        json["url"]
            = articleOrigin.resolved(QUrl(QStringLiteral("/articles/%1/%2").arg(feed).arg(index)))
                  .toString()
                  .toStdString();
    return json;
}

HttpResponse newsPage(const HttpRequest &request, const SampleNewsFeed &faults, const QString &feed,
    const std::vector<SampleStory> &stories, QDate day, bool withQuotes)
{
    const auto offset = queryNumber(request, QStringLiteral("offset"), 0, 0, 100000);
    if (!offset)
        return badQuery(QStringLiteral("offset"));
    const auto limit = queryNumber(request, QStringLiteral("limit"), kDefaultLimit, 1, kMaxLimit);
    if (!limit)
        return badQuery(QStringLiteral("limit"));
    const QUrlQuery query = request.query();
    // A cursor has to come with the offset it was issued for. A request without a cursor skips
    // this check, even while expireCursors is set.
    if (query.hasQueryItem(QStringLiteral("cursor"))
        && (faults.expireCursors
            || query.queryItemValue(QStringLiteral("cursor")) != cursorFor(feed, *offset)))
        return HttpResponse::error(409,
            QStringLiteral("The news feed has moved on. Reload it to see the latest stories."),
            QStringLiteral("cursor_expired"));

    const auto total = qint64(stories.size());
    // With 300 stories, offset 280 and limit 50 end at 300, the last page. An offset beyond the
    // total gives no stories and no further page, because the loop below does not run.
    const qint64 end = faults.emptyPageAt == *offset ? *offset : std::min(total, *offset + *limit);
    boost::json::array news;
    boost::json::object quotes;
    for (qint64 i = *offset; i < end; ++i) {
        const SampleStory &story = stories[std::size_t(i)];
        news.emplace_back(storyJson(story, feed, i, faults.articleOrigin));
        // Quotes are keyed by ticker, so one named by several stories appears once.
        for (const QString &ticker : story.tickers)
            quotes[ticker.toStdString()] = quoteJson(dayQuote(ticker, day));
    }
    // The empty page claims more while `end` equals its own offset, so next_offset and the cursor
    // lead straight back to it.
    const bool hasMore = faults.emptyPageAt == *offset || end < total;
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
    // The count is taken before trimming and before unknown symbols are dropped, so repeated and
    // unknown names use up the allowance too.
    if (symbols.isEmpty() || symbols.size() > kMaxQuoteSymbols)
        return HttpResponse::error(400,
            QStringLiteral("Name between 1 and %1 symbols.").arg(kMaxQuoteSymbols),
            QStringLiteral("invalid_symbols"));
    boost::json::object quotes;
    for (const QString &symbol : symbols) {
        const QString ticker = symbol.trimmed().toUpper();
        // Unknown symbols are left out without an error; if none is known, the answer holds an
        // empty object.
        if (SampleUniverse::instance().knows(ticker))
            quotes[ticker.toStdString()] = quoteJson(dayQuote(ticker, day));
    }
    return HttpResponse::json(boost::json::object {{"stock_quotes", std::move(quotes)}});
}

} // namespace

SampleNewsFeed &SampleNewsFeed::of(SampleBackend &backend)
{
    if (auto *feed = backend.findChild<SampleNewsFeed *>(QString(), Qt::FindDirectChildrenOnly))
        return *feed;
    return *new SampleNewsFeed(&backend);
}

// Faults are switched on as they are read and none is switched off: "expire,empty-at:40" sets
// both, and an empty text changes nothing and succeeds. Those read before a word that is not
// understood stay set.
std::optional<bool> applyNewsFaults(SampleNewsFeed &feed, const QString &text)
{
    for (const QString &fault : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = true;
        if (fault == QLatin1String("expire"))
            feed.expireCursors = true;
        else if (fault.startsWith(QLatin1String("empty-at:")))
            feed.emptyPageAt = fault.mid(9).toLongLong(&ok);
        else
            ok = false;
        if (!ok)
            return std::nullopt;
    }
    return true;
}

const std::vector<SampleStory> &newsFeedStories(const QString &feed, QDate day)
{
    // Any name other than "market-news" gets the stock feed.
    return feed == QLatin1String("market-news") ? marketFeed(day) : stockFeed(day);
}

void installNewsRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // The handlers keep references to these objects, which therefore have to outlive the routes.
    // In return, a clock or fault changed after installation shows in the next request.
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    const SampleNewsFeed &faults = SampleNewsFeed::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/home/market-news"),
        [&clock, &faults](const HttpRequest &request, const QString &) {
            const QDate day = clock.day();
            return newsPage(
                request, faults, QStringLiteral("market-news"), marketFeed(day), day, false);
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/home/stock-news"),
        [&clock, &faults](const HttpRequest &request, const QString &) {
            // Read once per request, so that the stories and their quotes belong to the same day.
            const QDate day = clock.day();
            return newsPage(
                request, faults, QStringLiteral("stock-news"), stockFeed(day), day, true);
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/home/stock-news/quotes"),
        [&clock](const HttpRequest &request, const QString &) {
            return newsQuotes(request, clock.day());
        });
}

} // namespace orvex::sample
