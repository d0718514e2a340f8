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

#include <QSignalSpy>

#include <functional>

using namespace orvex;
using namespace orvex::sample;

namespace {

using ContentCall = test::WrapperCall;

const QString kPagePath = QStringLiteral("/api/v1/orvexwire/page");
// The sample wire: forty-five briefings, 101 the oldest, 145 the newest; the ordinary user has
// not read the newest three.
constexpr qint64 kNewestBriefing = 145;
constexpr qint64 kReadBriefing = 101;

using ContentFixture = test::EndpointFixture;

QString compact(const boost::json::value &value)
{
    return QString::fromStdString(boost::json::serialize(value));
}

// The "symbol" of each row, joined by spaces.
QString symbolsOf(const boost::json::value &rows)
{
    QStringList symbols;
    for (const boost::json::value &row : rows.as_array())
        symbols.append(QString::fromStdString(std::string(row.at("symbol").as_string())));
    return symbols.join(QLatin1Char(' '));
}

QCoro::Task<QString> rawText(QCoro::Task<boost::json::object> call)
{
    const boost::json::object answer = co_await call;
    co_return compact(answer);
}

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
    const NewsPage page = co_await call;
    QSet<QString> tickers;
    for (const NewsArticle &story : page.news())
        tickers.unite(QSet<QString>(story.tickers().cbegin(), story.tickers().cend()));
    const QStringList quoted = page.quotes().keys();
    QString quotes = QStringLiteral("none");
    if (!quoted.isEmpty())
        quotes = QSet<QString>(quoted.cbegin(), quoted.cend()) == tickers
            ? QStringLiteral("match")
            : QStringLiteral("differ");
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

QString firstSlug()
{
    return symbolAt(0).toLower() + QStringLiteral("-revenue-run-rate");
}

// A wire page route that always answers `answer`.
void scriptWirePage(ContentFixture &f, boost::json::object answer)
{
    f.backend.route(SampleBackend::Method::Get, kPagePath,
        [answer](const HttpRequest &) { return HttpResponse::json(answer); });
}

} // namespace

class ContentEndpointsTest : public QObject {
    Q_OBJECT
private slots:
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
        QTest::newRow("dashboard")
            << ContentCall([](OrvexApi &api) { return keysText(endpoints::dashboard(api)); })
            << "GET"
            << "/api/v1/dashboard"
            << ""
            << ""
            << "pinned,rail,feed,degraded,as_of";
        QTest::newRow("dismissDashboardCard") << ContentCall([day](OrvexApi &api) {
            return rawText(endpoints::dismissDashboardCard(api, "movers-" + day));
        }) << "POST"
                                              << "/api/v1/dashboard/dismiss"
                                              << ""
                                              << R"({"card_id":"movers-2026-12-11"})"
                                              << R"({"dismissed":"movers-2026-12-11"})";
        QTest::newRow("homeMarketNews") << ContentCall([](OrvexApi &api) {
            return newsText(endpoints::homeMarketNews(api, std::nullopt, 5, 0));
        }) << "GET"
                                        << "/api/v1/home/market-news"
                                        << "offset=0&limit=5"
                                        << ""
                                        << "5 stories|more 1|next 5|cursor set|quotes none";
        QTest::newRow("homeStockNews, empty cursor left out")
            << ContentCall([](OrvexApi &api) {
                   return newsText(endpoints::homeStockNews(api, QString(), 4, 0));
               })
            << "GET"
            << "/api/v1/home/stock-news"
            << "offset=0&limit=4"
            << ""
            << "4 stories|more 1|next 4|cursor set|quotes match";
        QTest::newRow("homeNewsQuotes in the given order")
            << ContentCall([](OrvexApi &api) {
                   return quotesText(endpoints::homeNewsQuotes(api, {symbolAt(1), symbolAt(0)}));
               })
            << "GET"
            << "/api/v1/home/stock-news/quotes"
            << "symbols=" + symbolAt(1) + "," + symbolAt(0) << ""
            << QStringList {symbolAt(0) + "=priced", symbolAt(1) + "=priced"}.join(
                   QLatin1Char(','));
        QTest::newRow("orvexWirePage")
            << ContentCall([](OrvexApi &api) { return wireText(endpoints::orvexWirePage(api, 1)); })
            << "GET" << kPagePath << "view=unread"
            << ""
            << "3 articles|view unread|unread 3|pages 1";
        QTest::newRow("orvexWireArticle") << ContentCall([](OrvexApi &api) {
            return detailText(endpoints::orvexWireArticle(api, kNewestBriefing, {}, "unread"));
        }) << "GET"
                                          << "/api/v1/orvexwire/145/page"
                                          << "view=unread"
                                          << ""
                                          << "145|closing|marked 1";
        QTest::newRow("archiveArticle") << ContentCall([](OrvexApi &api) {
            return doneText(endpoints::archiveArticle(api, kNewestBriefing - 1));
        }) << "POST"
                                        << "/api/v1/news/articles/144/archive"
                                        << ""
                                        << ""
                                        << "done";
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
        QTest::newRow("toggleBlogLike on") << ContentCall([slug](OrvexApi &api) {
            return rawText(endpoints::toggleBlogLike(api, slug, true));
        }) << "POST"
                                           << "/api/v1/orvexblog/articles/" + slug + "/like"
                                           << ""
                                           << ""
                                           << R"({"liked":true,"like_count":6})";
        QTest::newRow("toggleBlogLike off") << ContentCall([slug](OrvexApi &api) {
            return rawText(endpoints::toggleBlogLike(api, slug, false));
        }) << "DELETE"
                                            << "/api/v1/orvexblog/articles/" + slug + "/like"
                                            << ""
                                            << ""
                                            << R"({"liked":false,"like_count":5})";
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
        QCOMPARE(test::outcomeOf(call, *f.api), result);
        QCOMPARE(f.backend.requestsTo(path).size(), 1u);
        test::verifyLastRequest(f.backend, method, path, query, body.toUtf8());
    }

    void wireViewsAndTypes_data()
    {
        QTest::addColumn<bool>("article");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("query");
        QTest::newRow("nothing asks for unread") << false << qint64(1) << ""
                                                 << ""
                                                 << "view=unread";
        QTest::newRow("saved is archived") << false << qint64(1) << "saved"
                                           << ""
                                           << "view=archived";
        QTest::newRow("changes type with a view, page 2") << false << qint64(2) << "all"
                                                          << "changes"
                                                          << "view=all&type=changes&page=2";
        QTest::newRow("changes view is a type only") << false << qint64(1) << "changes"
                                                     << ""
                                                     << "type=changes";
        QTest::newRow("type alone, page 3") << false << qint64(3) << ""
                                            << "morning"
                                            << "type=morning&page=3";
        QTest::newRow("page 2 alone") << false << qint64(2) << ""
                                      << ""
                                      << "page=2";
        QTest::newRow("article without view or type has no query") << true << qint64(0) << ""
                                                                   << ""
                                                                   << "";
        QTest::newRow("article in saved changes") << true << qint64(0) << "saved"
                                                  << "changes"
                                                  << "view=archived&type=changes";
        QTest::newRow("article in the changes view") << true << qint64(0) << "changes"
                                                     << "closing"
                                                     << "type=changes";
    }
    void wireViewsAndTypes()
    {
        QFETCH(bool, article);
        QFETCH(qint64, page);
        QFETCH(QString, view);
        QFETCH(QString, type);
        QFETCH(QString, query);
        ContentFixture f;
        if (article) {
            test::await(endpoints::orvexWireArticle(*f.api, kReadBriefing, type, view));
            QCOMPARE(f.lastTo("/api/v1/orvexwire/101/page").query, query);
        } else {
            test::await(endpoints::orvexWirePage(*f.api, page, view, type));
            QCOMPARE(f.lastTo(kPagePath).query, query);
        }
    }

    void redirectIsFollowedOnceToTheUnreadView()
    {
        ContentFixture f;
        const OrvexWireFeedPage page
            = test::await(endpoints::orvexWirePage(*f.api, 2, "pinned", "morning"));
        const auto seen = f.backend.requestsTo(kPagePath);
        QCOMPARE(seen.size(), 2u);
        QCOMPARE(seen[0].query, "view=pinned&type=morning&page=2");
        QCOMPARE(seen[1].query, "view=unread&type=morning&page=2");
        QCOMPARE(page.currentView(), "unread");
        QCOMPARE(f.api->unreadNewsCount(), 3);
    }

    void secondRedirectFailsAndKeepsTheCount()
    {
        ContentFixture f(false);
        scriptWirePage(f, {{"redirect", "/orvexwire?view=unread"}});
        f.api->setUnreadNewsCount(5);
        try {
            test::await(endpoints::orvexWirePage(*f.api, 1, "all"));
            QFAIL("a redirect answer was read as a page");
        } catch (const ApiFailure &failure) {
            QVERIFY(failure.message().startsWith("The briefings could not be loaded"));
        }
        QCOMPARE(f.backend.requestsTo(kPagePath).size(), 2u);
        QCOMPARE(f.api->unreadNewsCount(), 5);
    }

    void redirectBesideArticlesIsAPage()
    {
        ContentFixture f(false);
        scriptWirePage(f,
            {{"redirect", "/elsewhere"}, {"articles", boost::json::array {}},
                {"tab_counts", {{"unread", 4}}}});
        test::await(endpoints::orvexWirePage(*f.api, 1));
        QCOMPARE(f.backend.requestsTo(kPagePath).size(), 1u);
        QCOMPARE(f.api->unreadNewsCount(), 4);
    }

    void pageLoadsNotifyOnlyWhenTheCountChanges()
    {
        ContentFixture f;
        QSignalSpy changed(f.api.get(), &OrvexApi::changed);
        test::await(endpoints::orvexWirePage(*f.api, 1));
        QCOMPARE(f.api->unreadNewsCount(), 3);
        QCOMPARE(changed.size(), 1);
        test::await(endpoints::orvexWirePage(*f.api, 1, "all"));
        QCOMPARE(changed.size(), 1);
    }

    void articleViewLowersTheCountWhenMarkedRead_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::newRow("unread briefing marked read") << kNewestBriefing << qint64(3) << qint64(2);
        QTest::newRow("count at 0 stays") << kNewestBriefing << qint64(0) << qint64(0);
        QTest::newRow("read briefing not marked") << kReadBriefing << qint64(3) << qint64(3);
    }
    void articleViewLowersTheCountWhenMarkedRead()
    {
        QFETCH(qint64, id);
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        ContentFixture f;
        f.api->setUnreadNewsCount(before);
        test::await(endpoints::orvexWireArticle(*f.api, id));
        QCOMPARE(f.api->unreadNewsCount(), after);
    }

    void archivingLowersTheCountAndAgreesWithTheServer()
    {
        ContentFixture f;
        test::await(endpoints::orvexWirePage(*f.api, 1));
        test::await(endpoints::archiveArticle(*f.api, kNewestBriefing));
        QCOMPARE(f.api->unreadNewsCount(), 2);
        test::await(endpoints::orvexWirePage(*f.api, 1));
        QCOMPARE(f.api->unreadNewsCount(), 2);

        QCOMPARE(test::await(endpoints::archiveAllArticles(*f.api, "changes")), 15);
        QCOMPARE(f.api->unreadNewsCount(), 0);

        f.api->setUnreadNewsCount(0);
        test::await(endpoints::archiveArticle(*f.api, kReadBriefing));
        QCOMPARE(f.api->unreadNewsCount(), 0);
    }

    void failedWireCallsKeepTheCount()
    {
        ContentFixture f;
        f.api->setUnreadNewsCount(3);
        QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(endpoints::archiveArticle(*f.api, 9999)));
        f.backend.injectFault("/api/v1/news/articles/archive-all", Fault {});
        QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(endpoints::archiveAllArticles(*f.api)));
        f.backend.injectFault(kPagePath, Fault {});
        QVERIFY_THROWS_EXCEPTION(ApiFailure, test::await(endpoints::orvexWirePage(*f.api, 1)));
        QCOMPARE(f.api->unreadNewsCount(), 3);
    }

    void noSymbolsMakeNoQuoteRequest()
    {
        ContentFixture f;
        QVERIFY(test::await(endpoints::homeNewsQuotes(*f.api, {})).isEmpty());
        QCOMPARE(f.backend.requestCount("/api/v1/home/stock-news/quotes"), 0);
    }

    void newsPagesFollowTheCursor()
    {
        ContentFixture f;
        const NewsPage first = test::await(endpoints::homeStockNews(*f.api, std::nullopt, 5, 0));
        const NewsPage second
            = test::await(endpoints::homeStockNews(*f.api, first.cursor(), 5, first.nextOffset()));
        QVERIFY(second.news().first() != first.news().first());
        QCOMPARE(f.lastTo("/api/v1/home/stock-news").query,
            "offset=5&limit=5&cursor=" + *first.cursor());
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
        QStringList expected;
        for (std::size_t i = 1; i <= 6; ++i)
            expected.append(companies[i].symbol);
        test::await(endpoints::setFavorite(*f.api, companies[6].symbol.toLower(), true));
        test::await(endpoints::setFavorite(*f.api, companies[0].symbol, false));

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
        QVERIFY_THROWS_EXCEPTION(
            ApiFailure, test::await(endpoints::getBlogArticle(*f.api, "a b/c?")));
        QCOMPARE(f.backend.requestsTo("/api/v1/orvexblog/articles/{slug}").back().path,
            "/api/v1/orvexblog/articles/a%20b%2Fc%3F");
    }
};

ORVEX_TEST_MAIN(ContentEndpointsTest)
#include "tst_content_endpoints.moc"
