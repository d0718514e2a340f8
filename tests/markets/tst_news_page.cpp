/*
 * Runs the news page's controller, feed pane and screen against a sample backend and checks what
 * they request and what they show. Most tests go through PageFixture, which counts requests by
 * path and moves a manual clock, so that a quote poll falls due when the test advances time. Those
 * tests call activate() first, because the later steps index into a loaded stock feed. Widget
 * tests lay a pane over the same controller's feed, or build a whole screen over an endpoint
 * fixture of their own. Results that arrive through the event loop are awaited with the QTRY
 * macros, while short fixed waits give an unwanted request time to show itself.
 */
#include "app/core/market_status_source.h"
#include "app/markets/news/news_feed_pane.h"
#include "app/markets/news/news_screen.h"
#include "app/markets/news/news_screen_controller.h"
#include "app/shared/shell_commands.h"
#include "base/task_runner.h"
#include "sample_backend/news_routes.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace orvex;
using namespace orvex::test;

namespace {

const QString kStockPath = QStringLiteral("/api/v1/home/stock-news");
const QString kMarketPath = QStringLiteral("/api/v1/home/market-news");
const QString kQuotesPath = QStringLiteral("/api/v1/home/stock-news/quotes");

// The page's state over the sample, its quote poller on the fixture's manual clock.
struct PageFixture {
    PageFixture() : controller(*fixture.api, MarketStatusSource::of(*fixture.api), true) { }

    // Returns once the first stock stories have arrived, so that index 0 and count() - 1 name real
    // stories.
    void activate()
    {
        controller.setActive(true);
        QTRY_VERIFY(controller.feed(NewsTab::stock).count() > 0);
    }
    int requests(const QString &path) const { return fixture.backend.requestCount(path); }
    // Advances the manual clock by the longer quote interval and lets the poll finish: ticks
    // that come while a poll is in flight ask nothing.
    void tick()
    {
        // Read before the clock moves, since a poll may already start inside advance().
        const int before = requests(kQuotesPath);
        fixture.clock.advance(NewsScreenController::kClosedQuoteInterval);
        // With polling off there is no request to wait for, and this wait would only time out. The
        // pause below still gives a wrong request time to be counted.
        if (controller.polling())
            QTRY_VERIFY(requests(kQuotesPath) > before);
        QTest::qWait(30);
    }

    // Declared before the controller, which is built from its API; members are destroyed in
    // reverse order, so the API also outlives the controller.
    EndpointFixture fixture;
    NewsScreenController controller;
};

// Pads the number to three digits, so each n below 1000 has a ticker of its own: 7 gives "T007"
// and 149 gives "T149".
NewsArticle storyWithTicker(int n)
{
    NewsArticle::Fields fields;
    fields.title = QStringLiteral("Story %1").arg(n);
    fields.url = QStringLiteral("https://news.example/%1").arg(n);
    fields.tickers = {QStringLiteral("T%1").arg(n, 3, 10, QLatin1Char('0'))};
    return NewsArticle(fields);
}

} // namespace

class NewsPageTest : public QObject {
    Q_OBJECT
private slots:
    void onlyTheCurrentTabsFeedLoads()
    {
        PageFixture page;
        page.activate();
        QCOMPARE(page.requests(kMarketPath), 0);
        page.controller.selectTab(NewsTab::market);
        QTRY_VERIFY(page.controller.feed(NewsTab::market).count() > 0);
        // Back and forth loads nothing again.
        page.controller.selectTab(NewsTab::stock);
        // Leaving the page and coming back must not load a filled feed again either.
        page.controller.setActive(false);
        page.controller.setActive(true);
        // Gives a superfluous request time to reach the backend before the counts are compared.
        QTest::qWait(50);
        QCOMPARE(page.requests(kStockPath), 1);
        QCOMPARE(page.requests(kMarketPath), 1);
    }

    void quotesArePolledOnlyOnTheVisibleStockFeed()
    {
        PageFixture page;
        page.activate();
        NewsScreenController &c = page.controller;
        // Counts are taken relative to the start of each call, so polls made by earlier steps do
        // not matter: one tick adds exactly one request while polling and none otherwise.
        auto check = [&](bool polling) {
            const int before = page.requests(kQuotesPath);
            page.tick();
            QCOMPARE(c.polling(), polling);
            QCOMPARE(page.requests(kQuotesPath), before + (polling ? 1 : 0));
        };
        check(true);
        // The tab and the page stay active here; the open reader alone stops the polling.
        c.openStory(NewsTab::stock, 0);
        check(false);
        c.closeReader();
        check(true);
        c.selectTab(NewsTab::market);
        check(false);
        c.selectTab(NewsTab::stock);
        check(true);
        c.setActive(false);
        check(false);
        // The page is made active again first, so that the direct article is the only reason left
        // for not polling.
        c.setActive(true);
        c.showDirect(NewsArticle::fromLink(QStringLiteral("https://news.example/a")), 1);
        check(false);
        c.closeDirect();
        check(true);
        // The answers must also have reached the feed, not just have been asked for.
        QVERIFY(!c.feed(NewsTab::stock).quotes().isEmpty());
    }

    void aQuotePollCarriesTheFirstHundredBuiltTickers()
    {
        PageFixture page;
        page.activate();
        NewsScreenController &c = page.controller;
        // Without built cards the loaded stories' tickers serve.
        QCOMPARE(c.quoteSymbols(), c.feed(NewsTab::stock).tickers().mid(0, 100));
        // 150 cards are built against a limit of 100, so T000 to T099 are expected and the last 50
        // tickers wait.
        QStringList expected;
        for (int n = 0; n < 150; ++n) {
            c.cardBuilt(storyWithTicker(n));
            if (n < 100)
                expected.append(storyWithTicker(n).tickers().first());
        }
        // A story made from a bare link must leave the list of symbols as it was.
        c.cardBuilt(NewsArticle::fromLink(QStringLiteral("https://news.example/none")));
        QCOMPARE(c.quoteSymbols(), expected);
        // With T000 gone, 149 tickers remain: T001 moves to the front and T100 takes the freed
        // place, which keeps the size at 100.
        c.cardGone(storyWithTicker(0));
        QCOMPARE(c.quoteSymbols().first(), QStringLiteral("T001"));
        QCOMPARE(c.quoteSymbols().size(), 100);
        page.tick();
        // The limit must hold in the request itself, where one "symbols" parameter joins the
        // tickers with commas.
        const QString symbols = QUrlQuery(page.fixture.lastTo(kQuotesPath).query)
                                    .queryItemValue(QStringLiteral("symbols"));
        QCOMPARE(symbols.split(QLatin1Char(',')).size(), 100);
    }

    void nextAtTheEndLoadsOnceThenMoves()
    {
        PageFixture page;
        page.activate();
        NewsScreenController &c = page.controller;
        NewsFeedController &feed = c.feed(NewsTab::stock);
        // Nothing is loaded after this story, so next() has to fetch a page before it can move.
        const qsizetype last = feed.count() - 1;
        c.openStory(NewsTab::stock, last);
        // Started without waiting, so that the load is still under way when next() is called a
        // second time below.
        spawn(c.next(), ignoreFailure);
        QVERIFY(c.advancing());
        await(c.next());
        QTRY_VERIFY(!c.advancing());
        // One request was for the first page and one for the page after it: the second call caused
        // no load of its own. The index also moved by one, not by two.
        QCOMPARE(page.requests(kStockPath), 2);
        QCOMPARE(c.reading()->index, last + 1);
        c.previous();
        QCOMPARE(c.reading()->index, last);
    }

    void anExpiredFeedTellsTheReaderToRefresh()
    {
        PageFixture page;
        page.activate();
        // Switched on after the first page is in, so it is the following page that fails.
        sample::SampleNewsFeed::of(page.fixture.backend).expireCursors = true;
        NewsScreenController &c = page.controller;
        const qsizetype last = c.feed(NewsTab::stock).count() - 1;
        // Shares the controller's feed, so the failure met through the reader's next() shows in
        // this pane's footer too.
        NewsFeedPane pane(NewsTab::stock, c.feed(NewsTab::stock), page.fixture.clock, {});
        pane.resize(1400, 900);
        pane.show();
        c.openStory(NewsTab::stock, last);
        QSignalSpy messages(&c, &NewsScreenController::message);
        await(c.next());
        // The list's footer says so in place of the spinner it showed while loading.
        const auto *expired = pane.findChild<QWidget *>(QStringLiteral("news-feed-expired"));
        QVERIFY(expired && expired->isVisible());
        const auto *spinner = pane.findChild<QWidget *>(QStringLiteral("news-loading-more"));
        // The spinner may be missing or merely hidden; either will do.
        QVERIFY(!spinner || !spinner->isVisible());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(),
            QStringLiteral("This feed has been updated. Close the article and refresh."));
        QCOMPARE(c.reading()->index, last);
        // The feed fails again the same way; a plain failure says so differently.
        sample::SampleNewsFeed::of(page.fixture.backend).expireCursors = false;
        // Replaces the expired feed, so that the next failure comes from the injected fault alone.
        await(c.feed(NewsTab::stock).refresh());
        page.fixture.backend.injectFault(kStockPath, sample::Fault {});
        // The last index is read anew, as the refreshed feed need not have the old length.
        c.openStory(NewsTab::stock, c.feed(NewsTab::stock).count() - 1);
        await(c.next());
        QCOMPARE(
            messages.last().first().toString(), QStringLiteral("Could not load more articles."));
    }

    void aDirectArticleOpensOncePerRequest()
    {
        PageFixture page;
        page.activate();
        NewsScreenController &c = page.controller;
        QSignalSpy closed(&c, &NewsScreenController::directClosed);
        c.openStory(NewsTab::stock, 0);
        // A direct article takes the place of the open story, so reading() is empty afterwards.
        c.showDirect(NewsArticle::fromLink(QStringLiteral("http://plain.example/a")), 1);
        QVERIFY(c.direct());
        QVERIFY(!c.reading());
        c.closeDirect();
        QCOMPARE(closed.count(), 1);
        // Request number 1 has been used, so it opens nothing, even with another address.
        c.showDirect(NewsArticle::fromLink(QStringLiteral("https://news.example/b")), 1);
        QVERIFY(!c.direct());
        // A new number is not enough: text that is no link opens nothing.
        c.showDirect(NewsArticle::fromLink(QStringLiteral("not a link")), 2);
        QVERIFY(!c.direct());
        c.showDirect(NewsArticle::fromLink(QStringLiteral("https://news.example/b")), 3);
        QCOMPARE(c.direct()->url(), QStringLiteral("https://news.example/b"));
    }

    void columnsFollowTheContentWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 0 << 1;
        // The rows sit on both sides of each step: 815 and 816 for the second column, 1231 and
        // 1232 for the third. A width of 0 still gives one column, and 4000 gives no more than
        // three.
        QTest::newRow("800") << 800 << 1;
        QTest::newRow("815") << 815 << 1;
        QTest::newRow("816") << 816 << 2;
        QTest::newRow("1231") << 1231 << 2;
        QTest::newRow("1232") << 1232 << 3;
        QTest::newRow("wide") << 4000 << 3;
    }
    void columnsFollowTheContentWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(newsColumnsFor(width), columns);
    }

    void aShortFirstPageIsFollowedUntilTheWindowIsFilled()
    {
        PageFixture page;
        page.activate();
        NewsFeedController &feed = page.controller.feed(NewsTab::stock);
        NewsFeedPane pane(
            NewsTab::stock, feed, page.fixture.clock, {.openStory = [](qsizetype) {}});
        // Far taller than one page of stories fills, so the pane has to go on loading without
        // being scrolled.
        pane.resize(1400, 5000);
        pane.show();
        pane.setVisibleInput(true);
        QTRY_COMPARE(pane.columns(), 3);
        // The first page and at least two that the pane asked for itself.
        QTRY_VERIFY(page.requests(kStockPath) >= 3);
        QTRY_VERIFY(pane.list()->widget()->height() - 5000 > NewsFeedPane::kPrefetchDistance);
        // The count below is final only once the running load has ended and had time to set off
        // another.
        QTRY_VERIFY(!feed.loading());
        QTest::qWait(100);
        const int asked = page.requests(kStockPath);
        QWidget *content = pane.list()->widget();
        // This is the condition for stopping: the content reaches further below the viewport than
        // the prefetch distance, so no request may follow.
        QVERIFY(content->height() - pane.list()->viewport()->height()
            > NewsFeedPane::kPrefetchDistance);
        QTest::qWait(100);
        QCOMPARE(page.requests(kStockPath), asked);
        // Only rows near the viewport are built.
        for (int page = 0; page < 4; ++page)
            await(feed.loadMore());
        QTRY_VERIFY(pane.builtRows() > 0);
        // Adding 2 before dividing rounds up to whole rows of three: 100 stories make 102 / 3 = 34
        // rows. Fewer must be built.
        QVERIFY(pane.builtRows() < int((feed.count() + 2) / 3));
        // The list was never scrolled, so the first story's card must be among those built.
        QVERIFY(pane.findChild<QWidget *>(QStringLiteral("news-card-%1-0").arg(feed.at(0).url())));
        // 1000 lies between the steps at 816 and 1232, which makes two columns.
        pane.resize(1000, 5000);
        QTRY_COMPARE(pane.columns(), 2);
    }

    void aDirectArticleFromAnotherPageOpensOverTheFeedAndSaysWhenClosed()
    {
        EndpointFixture fixture;
        QTemporaryDir dir;
        // Kept in a temporary folder, so the test neither reads nor changes anyone's real
        // preferences.
        UiPreferences preferences(dir.filePath("ui_preferences.json"));
        PageContextFixture pageContext(*fixture.api, preferences);
        NewsScreen screen(pageContext.context, false);
        screen.setActive(true);
        QSignalSpy closed(&pageContext.commands, &ShellCommands::newsArticleClosed);
        // Goes through the shell commands, the way another page would ask, instead of calling the
        // controller.
        Q_EMIT pageContext.commands.openNewsArticle(
            QStringLiteral("http://plain.example/a"), QStringLiteral("A"), QString(), 1);
        QVERIFY(screen.directReader());
        QVERIFY(screen.directReader()->findChild<QWidget *>("news-reader-open-insecure"));
        // The reader's own back button must both clear the direct article and announce the closing
        // to the shell.
        screen.directReader()->findChild<QAbstractButton *>("news-reader-back")->click();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!screen.controller().direct());
    }

    // Not a check: pictures of the page in both palettes, for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("news-page")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Set up before the screen, so that its widgets are created under this mode.
            const test::PictureDisplayMode palette(mode);
            EndpointFixture fixture;
            QTemporaryDir dir;
            UiPreferences preferences(dir.filePath("ui_preferences.json"));
            PageContextFixture pageContext(*fixture.api, preferences);
            NewsScreen screen(pageContext.context, false);
            screen.resize(1440, 900);
            screen.show();
            screen.setActive(true);
            NewsScreenController &c = screen.controller();
            QTRY_VERIFY(c.feed(NewsTab::stock).count() > 0);
            QTRY_VERIFY(!c.feed(NewsTab::stock).loading());
            // Asked for directly, so the quotes do not depend on the clock being advanced.
            c.pollQuotes();
            QTest::qWait(300);
            const auto shoot = [&](const QString &name) {
                QTest::qWait(100);
                QVERIFY(screen.grab().save(
                    folder + name + u'-' + displayModeName(mode) + QStringLiteral(".png")));
            };
            shoot(QStringLiteral("1-stock-tab"));
            NewsFeedController &stock = c.feed(NewsTab::stock);
            // Finds the first story that has a link but does not open in the app. If there is
            // none, the second picture shows the feed.
            for (qsizetype i = 0; i < stock.count(); ++i)
                if (stock.at(i).uri() && !stock.at(i).opensInApp()) {
                    c.openStory(NewsTab::stock, i);
                    break;
                }
            shoot(QStringLiteral("2-reader-http-story"));
            c.closeReader();
            // Set before the market tab loads: its first page still arrives, and only loading more
            // runs into the expiry.
            sample::SampleNewsFeed::of(fixture.backend).expireCursors = true;
            c.selectTab(NewsTab::market);
            QTRY_VERIFY(c.feed(NewsTab::market).count() > 0);
            await(c.feed(NewsTab::market).loadMore());
            QVERIFY(c.feed(NewsTab::market).feedExpired());
            QScrollBar *bar = screen.pane(NewsTab::market)->list()->verticalScrollBar();
            // The expiry notice stands at the end of the list, so the picture needs it scrolled
            // right down.
            bar->setValue(bar->maximum());
            shoot(QStringLiteral("3-market-expired"));
        }
    }
};

ORVEX_TEST_MAIN(NewsPageTest)
#include "tst_news_page.moc"
