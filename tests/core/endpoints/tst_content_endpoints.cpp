/*
 * Runs the content endpoint wrappers (dashboard, news, wire, wall, blog and favorites) against a
 * sample backend. The central table pairs a call with the request it must send and a short text of
 * its result. Small coroutines in the anonymous namespace await a typed answer and boil it down to
 * that text, so wrappers with different return types fit in one column. The tests after the table
 * cover what a single call cannot show, such as cursors passed between pages or a favorite that
 * changes other answers. Tests build their own fixture, so likes, archived articles and favorites
 * start afresh.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/blog_endpoints.h"
#include "app/core/endpoints/dashboard_endpoints.h"
#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/endpoints/news_endpoints.h"
#include "app/core/endpoints/wall_endpoints.h"
#include "app/core/endpoints/wire_endpoints.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_universe.h"
#include "tests/core/endpoints/endpoint_calls.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <functional>

using namespace orvex;
using namespace orvex::sample;

namespace {

using ContentCall = test::WrapperCall;

using test::sample_wire::kNewestBriefing;
using test::sample_wire::kPagePath;

using ContentFixture = test::EndpointFixture;

// Boost.JSON objects keep their insertion order and serialize without extra spaces, so the
// expected texts in the table fix the order of the keys as well as the values.
QString compact(const boost::json::value &value)
{
    return QString::fromStdString(boost::json::serialize(value));
}

// The "symbol" of each row, joined by spaces.
QString symbolsOf(const boost::json::value &rows)
{
    // Order and duplicates are kept, so callers can compare the order of the rows too. A row
    // without a "symbol" makes at() throw instead of adding an empty entry.
    QStringList symbols;
    for (const boost::json::value &row : rows.as_array())
        symbols.append(QString::fromStdString(std::string(row.at("symbol").as_string())));
    return symbols.join(QLatin1Char(' '));
}

// Takes the task by value so that the coroutine frame owns it. The table's lambdas return while
// the work may still be suspended, and a reference to their temporary task would dangle. The other
// text helpers do the same.
QCoro::Task<QString> rawText(QCoro::Task<boost::json::object> call)
{
    const boost::json::object answer = co_await call;
    co_return compact(answer);
}

// For answers too large to spell out in a row: only the names of the top-level members are
// checked, in the order received, and their values are ignored.
QCoro::Task<QString> keysText(QCoro::Task<boost::json::object> call)
{
    const boost::json::object answer = co_await call;
    QStringList keys;
    for (const auto &member : answer)
        keys << QString::fromStdString(std::string(member.key()));
    co_return keys.join(QLatin1Char(','));
}

// "match" when the page quotes exactly the tickers of its stories.
QCoro::Task<QString> newsText(QCoro::Task<NewsPage> call)
{
    // The result has five parts, as in "5 stories|more 1|next 5|cursor set|quotes none". Booleans
    // are printed as 1 or 0, and the cursor only as set or none, so the rows need not contain its
    // text.
    const NewsPage page = co_await call;
    // Sets are compared because stories can share a ticker and the order of the quotes does not
    // matter. A page without quotes gives "none", even if its stories name tickers.
    QSet<QString> tickers;
    for (const NewsArticle &story : page.news())
        tickers.unite(QSet<QString>(story.tickers().cbegin(), story.tickers().cend()));
    const QStringList quoted = page.quotes().keys();
    QString quotes = QStringLiteral("none");
    if (!quoted.isEmpty())
        quotes = QSet<QString>(quoted.cbegin(), quoted.cend()) == tickers
            ? QStringLiteral("match")
            : QStringLiteral("differ");
    // The last arg() call takes two strings and fills %4 and %5 in one pass, after the three
    // single calls have used up the lower markers.
    co_return QStringLiteral("%1 stories|more %2|next %3|cursor %4|quotes %5")
        .arg(page.news().size())
        .arg(page.hasMore())
        .arg(page.nextOffset())
        .arg(page.cursor() ? QStringLiteral("set") : QStringLiteral("none"), quotes);
}

QCoro::Task<QString> quotesText(QCoro::Task<NewsQuotes> call)
{
    const NewsQuotes quotes = co_await call;
    QStringList priced;
    // Entries come out in the container's own order, which need not be the order in which the
    // symbols were asked for. The price itself is not printed, only whether there is one.
    for (auto it = quotes.cbegin(); it != quotes.cend(); ++it)
        priced << it.key() + (it->price ? QStringLiteral("=priced") : QStringLiteral("=none"));
    co_return priced.join(QLatin1Char(','));
}

QCoro::Task<QString> wireText(QCoro::Task<OrvexWireFeedPage> call)
{
    const OrvexWireFeedPage page = co_await call;
    co_return QStringLiteral("%1 articles|view %2|unread %3|pages %4")
        .arg(page.articles().size())
        .arg(page.currentView())
        .arg(page.tabCounts().unread())
        .arg(page.totalPages());
}

QCoro::Task<QString> detailText(QCoro::Task<OrvexWireArticleDetail> call)
{
    const OrvexWireArticleDetail detail = co_await call;
    co_return QStringLiteral("%1|%2|marked %3")
        .arg(detail.article().id())
        .arg(detail.article().articleType())
        .arg(detail.markedRead());
}

// The task carries no value, so "done" says only that it ended without an exception. What was sent
// is checked separately in wrappers().
QCoro::Task<QString> doneText(QCoro::Task<> call)
{
    co_await call;
    co_return QStringLiteral("done");
}

QCoro::Task<QString> numberText(QCoro::Task<qint64> call)
{
    const qint64 number = co_await call;
    co_return QString::number(number);
}

QCoro::Task<QString> blogIndexText(QCoro::Task<BlogIndexPayload> call)
{
    const BlogIndexPayload index = co_await call;
    co_return QStringLiteral("page %1 of %2|%3 cards")
        .arg(index.page())
        .arg(index.totalPages())
        .arg(index.articles().size());
}

QCoro::Task<QString> blogArticleText(QCoro::Task<BlogArticleDetail> call)
{
    const BlogArticleDetail article = co_await call;
    co_return QStringLiteral("%1|%2 likes|liked %3")
        .arg(article.slug())
        .arg(article.likeCount())
        .arg(article.isLiked());
}

QString symbolAt(std::size_t index)
{
    return SampleUniverse::instance().companies().at(index).symbol;
}

// Builds the slug of an article about the first sample company: a symbol ABC would give
// "abc-revenue-run-rate". Deriving it keeps the blog rows in step with the sample data.
QString firstSlug()
{
    return symbolAt(0).toLower() + QStringLiteral("-revenue-run-rate");
}

} // namespace

class ContentEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    // The path, query and body columns hold what must be sent, the result column the text that the
    // helper makes of the answer. An empty query or body cell means that none may be sent.
    void wrappers_data()
    {
        QTest::addColumn<ContentCall>("call");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("result");

        const QString day = QStringLiteral("2026-12-11");
        const QString slug = firstSlug();
        // ContentCall is spelled out in the rows because a table cell takes the type of the value
        // streamed in, and a bare lambda would not match the column's type.
        QTest::newRow("dashboard")
            << ContentCall([](OrvexApi &api) { return keysText(endpoints::dashboard(api)); })
            << "GET"
            << "/api/v1/dashboard"
            << ""
            << ""
            << "pinned,rail,feed,degraded,as_of";
        // The day is captured by value, as the slug is further down: the stored calls run in
        // wrappers(), after the locals of this function are gone.
        QTest::newRow("dismissDashboardCard") << ContentCall([day](OrvexApi &api) {
            return rawText(endpoints::dismissDashboardCard(api, "movers-" + day));
        }) << "POST"
                                              << "/api/v1/dashboard/dismiss"
                                              << ""
                                              << R"({"card_id":"movers-2026-12-11"})"
                                              << R"({"dismissed":"movers-2026-12-11"})";
        // No cursor is given for a first page, so only offset and limit are sent. Five stories
        // from offset 0 give a next offset of 5. This page has no quotes, unlike the stock news in
        // the next row.
        QTest::newRow("homeMarketNews") << ContentCall([](OrvexApi &api) {
            return newsText(endpoints::homeMarketNews(api, std::nullopt, 5, 0));
        }) << "GET"
                                        << "/api/v1/home/market-news"
                                        << "offset=0&limit=5"
                                        << ""
                                        << "5 stories|more 1|next 5|cursor set|quotes none";
        // An empty cursor is treated like a missing one: the query has no "cursor=" part.
        QTest::newRow("homeStockNews, empty cursor left out")
            << ContentCall([](OrvexApi &api) {
                   return newsText(endpoints::homeStockNews(api, QString(), 4, 0));
               })
            << "GET"
            << "/api/v1/home/stock-news"
            << "offset=0&limit=4"
            << ""
            << "4 stories|more 1|next 4|cursor set|quotes match";
        // The symbols are passed as second, first and must be sent in that order, while the result
        // lists them first, second, following the iteration order of the returned quotes.
        QTest::newRow("homeNewsQuotes in the given order")
            << ContentCall([](OrvexApi &api) {
                   return quotesText(endpoints::homeNewsQuotes(api, {symbolAt(1), symbolAt(0)}));
               })
            << "GET"
            << "/api/v1/home/stock-news/quotes"
            << "symbols=" + symbolAt(1) + "," + symbolAt(0) << ""
            << QStringList {symbolAt(0) + "=priced", symbolAt(1) + "=priced"}.join(
                   QLatin1Char(','));
        // Page 1 is not written into the query; only the view is sent, although the call names
        // just the page.
        QTest::newRow("orvexWirePage")
            << ContentCall([](OrvexApi &api) { return wireText(endpoints::orvexWirePage(api, 1)); })
            << "GET" << kPagePath << "view=unread"
            << ""
            << "3 articles|view unread|unread 3|pages 1";
        // Opening an article with this call also marks it as read, which the answer reports as
        // "marked 1".
        QTest::newRow("orvexWireArticle") << ContentCall([](OrvexApi &api) {
            return detailText(endpoints::orvexWireArticle(api, kNewestBriefing, {}, "unread"));
        }) << "GET"
                                          << "/api/v1/orvexwire/145/page"
                                          << "view=unread"
                                          << ""
                                          << "145|closing|marked 1";
        // The newest briefing has id 145, so one less is the 144 in the path. The POST has no
        // body.
        QTest::newRow("archiveArticle") << ContentCall([](OrvexApi &api) {
            return doneText(endpoints::archiveArticle(api, kNewestBriefing - 1));
        }) << "POST"
                                        << "/api/v1/news/articles/144/archive"
                                        << ""
                                        << ""
                                        << "done";
        // The type goes into the query and not into a body. 15 articles are archived here, and the
        // next row without a type still finds 45, because it starts from a new fixture.
        QTest::newRow("archiveAllArticles of a type") << ContentCall([](OrvexApi &api) {
            return numberText(endpoints::archiveAllArticles(api, "morning"));
        }) << "POST"
                                                      << "/api/v1/news/articles/archive-all"
                                                      << "type=morning"
                                                      << ""
                                                      << "15";
        QTest::newRow("archiveAllArticles") << ContentCall([](OrvexApi &api) {
            return numberText(endpoints::archiveAllArticles(api));
        }) << "POST"
                                            << "/api/v1/news/articles/archive-all"
                                            << ""
                                            << ""
                                            << "45";
        // The new article takes the id after the newest briefing, 145 + 1 = 146, and the answer
        // comes while it is still being generated.
        QTest::newRow("generateOrvexWireArticle") << ContentCall([](OrvexApi &api) {
            return rawText(endpoints::generateOrvexWireArticle(api, "closing"));
        }) << "POST"
                                                  << "/api/v1/news/generate"
                                                  << ""
                                                  << R"({"article_type":"closing"})"
                                                  << R"({"article_id":146,"status":"generating"})";
        QTest::newRow("orvexWall")
            << ContentCall([](OrvexApi &api) { return keysText(endpoints::orvexWall(api)); })
            << "GET"
            << "/api/v1/orvexwall/wall"
            << ""
            << ""
            << "as_of,signed_in,market,columns,poll_seconds";
        QTest::newRow("orvexWallEarningsDay") << ContentCall([](OrvexApi &api) {
            return keysText(endpoints::orvexWallEarningsDay(api, "2026-12-14", 5));
        }) << "GET"
                                              << "/api/v1/orvexwall/earnings/day"
                                              << "date=2026-12-14&offset=5"
                                              << ""
                                              << "entries,remaining,next_offset,stale";
        QTest::newRow("getBlogArticles") << ContentCall([](OrvexApi &api) {
            return blogIndexText(endpoints::getBlogArticles(api, 2));
        }) << "GET"
                                         << "/api/v1/orvexblog/articles"
                                         << "page=2"
                                         << ""
                                         << "page 2 of 3|10 cards";
        QTest::newRow("getBlogArticle") << ContentCall([slug](OrvexApi &api) {
            return blogArticleText(endpoints::getBlogArticle(api, slug));
        }) << "GET"
                                        << "/api/v1/orvexblog/articles/" + slug << ""
                                        << "" << slug + "|5 likes|liked 0";
        // The flag selects the HTTP method on one path: true sends POST, false sends DELETE. The
        // article starts with 5 likes, so liking it gives 6.
        QTest::newRow("toggleBlogLike on") << ContentCall([slug](OrvexApi &api) {
            return rawText(endpoints::toggleBlogLike(api, slug, true));
        }) << "POST"
                                           << "/api/v1/orvexblog/articles/" + slug + "/like"
                                           << ""
                                           << ""
                                           << R"({"liked":true,"like_count":6})";
        // Runs on a new fixture where nothing was liked, so there is no like to take back and the
        // count stays at 5 instead of falling to 4.
        QTest::newRow("toggleBlogLike off") << ContentCall([slug](OrvexApi &api) {
            return rawText(endpoints::toggleBlogLike(api, slug, false));
        }) << "DELETE"
                                            << "/api/v1/orvexblog/articles/" + slug + "/like"
                                            << ""
                                            << ""
                                            << R"({"liked":false,"like_count":5})";
        // Subscribing names its source in the body, while unsubscribing sends no body at all.
        QTest::newRow("subscribeBlog")
            << ContentCall([](OrvexApi &api) { return rawText(endpoints::subscribeBlog(api)); })
            << "POST"
            << "/api/v1/orvexblog/subscribe"
            << ""
            << R"({"source":"macos_app"})"
            << R"({"subscribed":true})";
        QTest::newRow("unsubscribeBlog")
            << ContentCall([](OrvexApi &api) { return rawText(endpoints::unsubscribeBlog(api)); })
            << "POST"
            << "/api/v1/orvexblog/unsubscribe"
            << ""
            << ""
            << R"({"subscribed":false})";
    }
    void wrappers()
    {
        QFETCH(ContentCall, call);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, body);
        QFETCH(QString, result);
        ContentFixture f;
        // The outcome comes first: if the call fails, the report shows the failure text and not
        // just a missing request.
        QCOMPARE(test::outcomeOf(call, *f.api), result);
        // Exactly one request may reach the path. The check on the last request alone would not
        // notice a repeated call.
        QCOMPARE(f.backend.requestsTo(path).size(), 1u);
        test::verifyLastRequest(f.backend, method, path, query, body.toUtf8());
    }

    void noSymbolsMakeNoQuoteRequest()
    {
        ContentFixture f;
        // An empty list must be answered locally with an empty result. The counter below shows
        // that the backend was not asked.
        QVERIFY(test::await(endpoints::homeNewsQuotes(*f.api, {})).isEmpty());
        QCOMPARE(f.backend.requestCount("/api/v1/home/stock-news/quotes"), 0);
    }

    void newsPagesFollowTheCursor()
    {
        ContentFixture f;
        const NewsPage first = test::await(endpoints::homeStockNews(*f.api, std::nullopt, 5, 0));
        // The cursor and the next offset of the first page go together into the second call:
        // offset 5, limit 5 and the cursor text. Both come from the answer and are not worked out
        // here.
        const NewsPage second
            = test::await(endpoints::homeStockNews(*f.api, first.cursor(), 5, first.nextOffset()));
        // A different first story shows that the second page moved on and did not repeat the
        // first.
        QVERIFY(second.news().first() != first.news().first());
        QCOMPARE(f.lastTo("/api/v1/home/stock-news").query,
            "offset=5&limit=5&cursor=" + *first.cursor());
        // The cursor from the first page belongs to offset 5. Sent again with offset 10 it no
        // longer fits, and the backend must answer 409 instead of returning a page that might skip
        // or repeat stories.
        try {
            test::await(endpoints::homeStockNews(*f.api, first.cursor(), 5, 10));
            QFAIL("a stale cursor was accepted");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.status(), 409);
        }
    }

    void followingChangesTheDashboardAndTheWall()
    {
        ContentFixture f;
        const auto &companies = SampleUniverse::instance().companies();
        // Companies 1 to 6 in order are the state after both changes: number 6 is added at the end
        // and number 0 is taken out, leaving 1 to 5 in front of it.
        QStringList expected;
        for (std::size_t i = 1; i <= 6; ++i)
            expected.append(companies[i].symbol);
        // The symbol is sent in lower case, yet the lists must show the spelling of the company
        // data.
        test::await(endpoints::setFavorite(*f.api, companies[6].symbol.toLower(), true));
        test::await(endpoints::setFavorite(*f.api, companies[0].symbol, false));

        // The dashboard and the wall are fetched after both changes and keep their favorites at
        // different places in the JSON. Comparing the joined symbols checks membership and order
        // in both.
        const auto dashboard = test::await(endpoints::dashboard(*f.api));
        QCOMPARE(symbolsOf(dashboard.at("pinned").at("favorites_strip").at("payload").at("items")),
            expected.join(QLatin1Char(' ')));
        const auto wall = test::await(endpoints::orvexWall(*f.api));
        QCOMPARE(symbolsOf(wall.at("columns").at("favorites").at("rows")),
            expected.join(QLatin1Char(' ')));
    }

    void blogSlugIsOneEncodedSegment()
    {
        ContentFixture f;
        // No article has this slug, so the call fails, but the request was still recorded and its
        // path can be examined.
        QVERIFY_THROWS_EXCEPTION(
            ApiFailure, test::await(endpoints::getBlogArticle(*f.api, "a b/c?")));
        // The space becomes %20, the slash %2F and the question mark %3F. Left as they are, the
        // slash would start another path segment and the question mark would begin the query. The
        // lookup uses the route pattern with {slug}, while the recorded path keeps the encoded
        // form.
        QCOMPARE(f.backend.requestsTo("/api/v1/orvexblog/articles/{slug}").back().path,
            "/api/v1/orvexblog/articles/a%20b%2Fc%3F");
    }
};

ORVEX_TEST_MAIN(ContentEndpointsTest)
#include "tst_content_endpoints.moc"
