/*
 * Tests how the news feed controller pages, refreshes, fails and merges quotes. FeedFixture joins
 * the controller to the sample backend through the real endpoint wrapper; a test sets faults on
 * the backend, awaits a controller call, then compares the controller's state with the requests
 * that were sent. The feed must be started before more is loaded, and the tests rely on the
 * sample's first page, which holds 20 stories of which 17 remain once repeats are dropped. Only
 * the quote test does without a server and hands the controller a ready page.
 */
#include "app/core/endpoints/news_endpoints.h"
#include "app/markets/news/news_feed_controller.h"
#include "base/task_runner.h"
#include "sample_backend/news_routes.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace orvex;
using namespace orvex::test;
using sample::Fault;

namespace {

const QString kStockNewsPath = QStringLiteral("/api/v1/home/stock-news");

// The stock feed of the sample, read through the real wrapper.
struct FeedFixture {
    // The controller calls its loader with offset, limit and cursor, whereas the endpoint takes
    // cursor, limit and offset, so the lambda reorders them. Two of them are integers and would
    // swap without a compiler error.
    FeedFixture()
        : feed(
            [api = fixture.api.get()](qint64 offset, qint64 limit, std::optional<QString> cursor) {
                return endpoints::homeStockNews(*api, std::move(cursor), limit, offset);
            })
    {
    }

    sample::SampleNewsFeed &faults() { return sample::SampleNewsFeed::of(fixture.backend); }
    QUrlQuery lastQuery() const { return QUrlQuery(fixture.lastTo(kStockNewsPath).query); }
    int requests() const { return fixture.backend.requestCount(kStockNewsPath); }

    // Must stay above the feed: the feed's loader holds a raw pointer to the fixture's api, so the
    // fixture has to be built first and destroyed last.
    EndpointFixture fixture;
    NewsFeedController feed;
};

// A feed over answers the test hands it, for the parts that need no server.
QCoro::Task<NewsPage> onePage(NewsPage page)
{
    co_return page;
}

} // namespace

class NewsFeedControllerTest : public QObject {
    Q_OBJECT
private slots:
    void repeatsAreDroppedWhileTheOffsetAdvancesByTheFullPage()
    {
        FeedFixture f;
        await(f.feed.ensureStarted());
        // The sample's first page repeats stories 1 and 10 by url and story 7 by title.
        QCOMPARE(f.feed.count(), 17);
        // A story without a link is identified by its title, the same way the feed recognizes
        // repeats.
        QSet<QString> urls;
        for (const NewsArticle &story : f.feed.stories())
            urls.insert(story.url().isEmpty() ? story.title() : story.url());
        QCOMPARE(urls.size(), 17);
        await(f.feed.loadMore());
        // The offset counts stories received, not stories kept: 20 rather than 17. With 17 the
        // server would send the last three again.
        QCOMPARE(f.lastQuery().queryItemValue(QStringLiteral("offset")), "20");
        QVERIFY(f.lastQuery().hasQueryItem(QStringLiteral("cursor")));
        // The second page starts with a repeat of the first page's last story.
        QVERIFY(f.feed.count() < 37);
        await(f.feed.loadMore());
        QCOMPARE(f.lastQuery().queryItemValue(QStringLiteral("offset")), "40");
        QVERIFY(!f.feed.tickers().isEmpty());
        QVERIFY(!f.feed.quotes().isEmpty());
    }

    void secureStoriesLinkToTheSamplesArticlePages()
    {
        FeedFixture f;
        // Set before the feed starts, because the links are part of the first answer. No article
        // is opened here; the addresses are only compared.
        f.faults().articleOrigin = QUrl(QStringLiteral("https://127.0.0.1:9"));
        await(f.feed.ensureStarted());
        QStringList schemes;
        for (const NewsArticle &story : f.feed.stories()) {
            if (story.opensInApp())
                QVERIFY2(story.url().startsWith(
                             QStringLiteral("https://127.0.0.1:9/articles/stock-news/")),
                    qPrintable(story.url()));
            schemes << (story.uri() ? story.uri()->scheme() : QStringLiteral("none"));
        }
        // Plain-http, link-less and broken stories stay as the publisher sent them.
        QVERIFY(schemes.contains(QStringLiteral("http")));
        QVERIFY(schemes.contains(QStringLiteral("none")));
    }

    void anEmptyPageThatDoesNotAdvanceStopsPaging()
    {
        FeedFixture f;
        f.faults().emptyPageAt = 20;
        await(f.feed.ensureStarted());
        await(f.feed.loadMore());
        // An empty page whose offset stays at 20 would be requested forever, so the feed takes it
        // as the end.
        QVERIFY(!f.feed.hasMore());
        QCOMPARE(f.feed.count(), 17);
        const int asked = f.requests();
        await(f.feed.loadMore());
        // The request count is unchanged, so this call returned without asking the server.
        QCOMPARE(f.requests(), asked);
    }

    void anExpiredCursorIsLeftOnlyByRefresh()
    {
        FeedFixture f;
        await(f.feed.ensureStarted());
        f.faults().expireCursors = true;
        await(f.feed.loadMore());
        QVERIFY(f.feed.feedExpired());
        QCOMPARE(f.feed.count(), 17);
        const int asked = f.requests();
        // Neither call may send the expired cursor again; the unchanged request count shows that
        // both give up early.
        await(f.feed.retryMore());
        await(f.feed.loadMore());
        QCOMPARE(f.requests(), asked);

        f.faults().expireCursors = false;
        await(f.feed.refresh());
        QVERIFY(!f.feed.feedExpired());
        QVERIFY(!f.feed.moreError());
        // A refresh begins again from offset 0 without a cursor, which is how it gets past the
        // expired one.
        QCOMPARE(f.lastQuery().queryItemValue(QStringLiteral("offset")), "0");
        QVERIFY(!f.lastQuery().hasQueryItem(QStringLiteral("cursor")));
        QCOMPARE(f.feed.count(), 17);
    }

    void aRefreshDuringLoadMoreDropsTheOlderAnswer()
    {
        FeedFixture f;
        await(f.feed.ensureStarted());
        // Only the second page is delayed, so the refresh at offset 0 overtakes it.
        f.fixture.backend.injectFault(
            kStockNewsPath + QStringLiteral("?offset=20"), Fault {Fault::Kind::Delay, 300});
        // Spawned rather than awaited, so that the test can act while the request is still
        // running. The task runs up to its first suspension at once, which is why loadingMore is
        // already true on the next line.
        spawn(f.feed.loadMore(), ignoreFailure);
        QVERIFY(f.feed.loadingMore());
        await(f.feed.refresh());
        QVERIFY(!f.feed.loading());
        // Longer than the 300 ms delay, so the late answer has come in by now. Three requests were
        // made, yet the count is still 17, so the old page was not appended.
        QTest::qWait(500);
        QCOMPARE(f.requests(), 3);
        QCOMPARE(f.feed.count(), 17);
        QVERIFY(!f.feed.loading());
    }

    void failuresKeepWhatIsOnScreen()
    {
        FeedFixture f;
        f.fixture.backend.injectFault(kStockNewsPath, Fault {});
        await(f.feed.ensureStarted());
        QVERIFY(f.feed.error());
        QVERIFY(!f.feed.loadingFirst());
        // Nothing retries by itself, and a failed feed pages no further.
        await(f.feed.loadMore());
        QCOMPARE(f.requests(), 1);

        f.fixture.backend.clearFaults();
        await(f.feed.refresh());
        QVERIFY(!f.feed.error());
        QCOMPARE(f.feed.count(), 17);

        f.fixture.backend.injectFault(kStockNewsPath, Fault {});
        QSignalSpy changes(&f.feed, &NewsFeedController::changed);
        await(f.feed.refresh());
        // With stories already on screen a failure is reported as a refresh error; error() is kept
        // for a feed that has nothing to show.
        QVERIFY(f.feed.refreshError());
        QVERIFY(!f.feed.error());
        QCOMPARE(f.feed.count(), 17);
        QVERIFY(changes.count() >= 2);

        await(f.feed.loadMore());
        QVERIFY(f.feed.moreError());
        QVERIFY(!f.feed.feedExpired());
        f.fixture.backend.clearFaults();
        // An ordinary failure can be retried in place, unlike an expired cursor, which needs a
        // refresh.
        await(f.feed.retryMore());
        QVERIFY(!f.feed.moreError());
        QVERIFY(f.feed.count() > 17);
    }

    void quotesMergeFieldByField()
    {
        NewsPage::Fields fields;
        fields.quotes.insert(QStringLiteral("AAA"), NewsQuote {10.0, 1.0, 11.0});
        NewsFeedController feed([page = NewsPage(fields)](qint64, qint64, std::optional<QString>) {
            return onePage(page);
        });
        await(feed.ensureStarted());
        QSignalSpy changes(&feed, &NewsFeedController::changed);
        // Equal values change nothing, and neither does a quote with no values, so both merges
        // return false and send no signal.
        QVERIFY(!feed.mergeQuotes({{QStringLiteral("AAA"), NewsQuote {10.0, 1.0, 11.0}}}));
        QVERIFY(!feed.mergeQuotes({{QStringLiteral("AAA"), NewsQuote {}}}));
        QCOMPARE(changes.count(), 0);
        // Two symbols change in one merge, but the signal is sent once. For AAA only the first
        // value is given, so 12 replaces 10 while 1 and 11 stay.
        QVERIFY(feed.mergeQuotes({{QStringLiteral("AAA"), NewsQuote {12.0, {}, {}}},
            {QStringLiteral("BBB"), NewsQuote {{}, {}, -2.0}}}));
        QCOMPARE(changes.count(), 1);
        // The extra parentheses are needed because the preprocessor would split the braced values
        // at their commas into further macro arguments.
        QCOMPARE(feed.quotes().value(QStringLiteral("AAA")), (NewsQuote {12.0, 1.0, 11.0}));
        QCOMPARE(feed.quotes().value(QStringLiteral("BBB")), (NewsQuote {{}, {}, -2.0}));
    }
};

ORVEX_TEST_MAIN(NewsFeedControllerTest)
#include "tst_news_feed_controller.moc"
