/*
 * Tests the logic behind the Favorites page without its widgets. The first half runs the
 * controller against the sample backend: a load brings the list and its quotes, sparklines follow
 * on their own, and faults set on single paths show which part may fail without harming the
 * others. The second half feeds fixed values to the plain functions for sorting, card layout, the
 * summary and the footer texts. A fault has to be in place before the request it is meant for, so
 * several tests wait for request counts.
 */
#include "app/core/orvex_api.h"
#include "app/favorites/favorites_screen_controller.h"
#include "app/favorites/favorites_screen_view.h"
#include "app/shared/favorites_store.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using sample::Fault;

namespace {

const QString kFavorites = "/api/v1/favorites";
const QString kQuotes = "/api/v1/favorites/quotes";
// A path pattern, not an address: requests for different symbols count together, and a fault set
// on it hits them all.
const QString kIntraday = "/api/v1/stocks/{symbol}/chart/intraday";

// The favourites controller over the sample backend's ordinary user, first load finished.
struct FavoritesFixture {
    FavoritesFixture()
    {
        controller = std::make_unique<FavoritesScreenController>(
            *session.api, FavoritesStore::of(*session.api), Millis(5000));
        settle();
    }
    // Covers the list and its quotes but not the sparklines, which land later and need a wait of
    // their own.
    void settle() const { QTRY_VERIFY(!controller->loading()); }
    QStringList symbols() const
    {
        QStringList listed;
        for (const Stock &stock : controller->stocks())
            listed.append(stock.symbol());
        return listed;
    }

    ManualClock clock;
    test::SampleSession session {clock};
    // Declared last, so it is destroyed before the session whose client it uses.
    std::unique_ptr<FavoritesScreenController> controller;
};

// Builds a stock with just a symbol and a change; nullopt gives one without a quote.
Stock stockOf(const QString &symbol, std::optional<double> percent)
{
    return Stock(Stock::Fields {.symbol = symbol, .changePercent = percent});
}

} // namespace

class FavoritesScreenControllerTest : public QObject {
    Q_OBJECT
private slots:
    void loadsFavoritesQuotesAndSparklines()
    {
        FavoritesFixture f;
        QVERIFY(!f.controller->error());
        QCOMPARE(f.controller->stocks().size(), 6);
        const Stock &first = f.controller->stocks().first();
        QVERIFY(first.price() && first.changePercent());
        QVERIFY(first.imageUrl() && !first.imageUrl()->isEmpty());
        QVERIFY(f.controller->asOf());
        QVERIFY(!f.controller->quoteWarning());
        QVERIFY(f.controller->marketSessionLabel());
        QTRY_COMPARE(f.controller->sparks().size(), 6);
        const SparkSeries &spark = f.controller->sparks().value(first.symbol());
        QVERIFY(spark.values.size() > 1);
        // Times are optional, but when present there must be exactly one for each value.
        QVERIFY(spark.times && spark.times->size() == spark.values.size());
    }

    void failedQuotesStillListTheFavorites()
    {
        FavoritesFixture f;
        // Only the quotes path fails, so the list itself still arrives. The failure ends up in
        // quoteWarning, while error stays empty.
        f.session.backend.injectFault(kQuotes, {.sentence = "Quotes are resting."});
        f.controller->load();
        f.settle();
        QVERIFY(!f.controller->error());
        QCOMPARE(f.controller->stocks().size(), 6);
        // Stocks from a load without quotes carry no old prices over from the load before.
        for (const Stock &stock : f.controller->stocks())
            QVERIFY(!stock.price() && !stock.change() && !stock.changePercent());
        QCOMPARE(f.controller->quoteWarning(), std::optional<QString>("Quotes are resting."));
        QCOMPARE(f.controller->quoteStatus(), "Quotes unavailable. Refresh to retry.");

        // The next fallback poll fills the quotes and clears the warning.
        f.session.backend.clearFaults();
        f.controller->refreshQuotes();
        QTRY_VERIFY(f.controller->stocks().first().price());
        QVERIFY(!f.controller->quoteWarning());
        QVERIFY(f.controller->quoteStatus().endsWith(" · Quote snapshot"));
    }

    void failedFavoritesKeepTheListAndReportTheFailure()
    {
        FavoritesFixture f;
        const QStringList before = f.symbols();
        // Un-starred and confirmed by the backend before the fault is set, so the page and the
        // server already differ by this stock when the load fails.
        f.controller->toggleStar(f.controller->stocks().first());
        QTRY_VERIFY(!f.controller->isStarPending(before.first()));
        f.session.backend.injectFault(kFavorites, {.sentence = "Favorites are resting."});
        f.controller->load();
        // Loading is true as soon as load() returns; otherwise settle() could end before the new
        // load had begun.
        QVERIFY(f.controller->loading());
        f.settle();
        QCOMPARE(f.controller->error(), std::optional<QString>("Favorites are resting."));
        QCOMPARE(f.symbols(), before);
        // A failed load keeps the un-starring too, since nothing newer has replaced the list.
        QVERIFY(!f.controller->isStarred(before.first()));

        // The retry replaces the list and forgets the page's un-starring.
        f.session.backend.clearFaults();
        f.controller->load();
        f.settle();
        QVERIFY(!f.controller->error());
        // The server removed the first stock earlier, so its list is the old one without that
        // entry and in the same order.
        QCOMPARE(f.symbols(), before.mid(1));
        QVERIFY(f.controller->unstarred().isEmpty());
    }

    void onlyTheNewestLoadLands()
    {
        FavoritesFixture f;
        f.session.backend.injectFault(kFavorites, {.kind = Fault::Kind::Delay, .delayMs = 400});
        f.controller->load();
        const int slow = f.controller->loadGeneration();
        // Two requests: the fixture's first load and this one. The backend must have received the
        // second while the delay was set; clearing the faults sooner would let the older load
        // answer quickly.
        QTRY_COMPARE(f.session.backend.requestCount(kFavorites), 2);
        f.session.backend.clearFaults();
        // Gives the newer load a visible mark, the quote warning.
        f.session.backend.injectFault(kQuotes, {.sentence = "Quotes are resting."});
        f.controller->load();
        // Each load takes the next number, which tells an older answer from the newest one.
        QCOMPARE(f.controller->loadGeneration(), slow + 1);
        f.settle();
        QVERIFY(f.controller->quoteWarning());
        // The newest load's sparklines land after it settles; only then is a change the old one's.
        QTRY_COMPARE(f.controller->sparks().size(), f.controller->stocks().size());
        // The slow answer of the older load arrives and changes nothing.
        QSignalSpy changes(f.controller.get(), &FavoritesScreenController::changed);
        // 600 ms outlasts the 400 ms delay, so the old answer has arrived by the time the signals
        // are counted.
        QTest::qWait(600);
        QCOMPARE(changes.count(), 0);
        QVERIFY(f.controller->quoteWarning());
    }

    void aControllerGoneMidLoadIgnoresTheAnswer()
    {
        FavoritesFixture f;
        f.session.backend.injectFault(kFavorites, {.kind = Fault::Kind::Delay, .delayMs = 200});
        f.controller->load();
        // The controller must go while the request is running, so the test waits until the backend
        // has it.
        QTRY_COMPARE(f.session.backend.requestCount(kFavorites), 2);
        f.controller.reset();
        // Longer than the 200 ms delay, so the answer comes after the controller is gone. There is
        // nothing to compare: the test passes if that does no harm.
        QTest::qWait(300);
    }

    void starsToggleAtOnceAndComeBackOnFailure()
    {
        FavoritesFixture f;
        // A copy, because the controller's list may change while the star is being toggled.
        const Stock stock = f.controller->stocks().first();
        f.session.backend.injectFault(
            "/api/v1/favorites/remove", {.status = 503, .sentence = "Try again soon."});
        QSignalSpy failed(f.controller.get(), &FavoritesScreenController::starFailed);
        f.controller->toggleStar(stock);
        QVERIFY(!f.controller->isStarred(stock.symbol()));
        // The un-starring counts before any answer: six favourites less one.
        QCOMPARE(f.controller->starred().size(), 5);
        // A second click while the request runs does nothing.
        f.controller->toggleStar(stock);
        QVERIFY(!f.controller->isStarred(stock.symbol()));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), "Try again soon.");
        QVERIFY(f.controller->isStarred(stock.symbol()));
        // One request for two clicks shows that the second was dropped, not queued.
        QCOMPARE(f.session.backend.requestCount("/api/v1/favorites/remove"), 1);
    }

    void aFailedSparklineStaysEmpty()
    {
        // Built by hand instead of with the fixture, because the fault must be set before the
        // controller's first load asks for sparklines.
        ManualClock clock;
        test::SampleSession session {clock};
        session.backend.injectFault(kIntraday, {});
        FavoritesScreenController controller(
            *session.api, FavoritesStore::of(*session.api), Millis(5000));
        QTRY_VERIFY(!controller.loading());
        // One request for each of the six favourites; waiting for them shows that the sparklines
        // were really asked for and not just absent.
        QTRY_VERIFY(session.backend.requestCount(kIntraday) >= 6);
        QCoreApplication::processEvents();
        QVERIFY(controller.sparks().isEmpty());
        // A sparkline that fails is left out quietly and doesn't count as a failed page.
        QVERIFY(!controller.error());
    }

    void sortOrders_data()
    {
        // The sort order travels as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("symbol") << int(FavoritesSort::symbol) << QStringList {"A", "B", "C", "D"};
        // B and D tie at 2 and stay in that order both ways. A has no change and comes last for
        // gainers and for losers alike, so it isn't treated as zero, which would put it before C
        // here.
        QTest::newRow("gainers") << int(FavoritesSort::gainersFirst)
                                 << QStringList {"B", "D", "C", "A"};
        QTest::newRow("losers") << int(FavoritesSort::losersFirst)
                                << QStringList {"C", "B", "D", "A"};
    }

    void sortOrders()
    {
        QFETCH(int, sort);
        const QList<Stock> stocks {
            stockOf("B", 2), stockOf("A", std::nullopt), stockOf("C", -1), stockOf("D", 2)};
        QStringList order;
        for (const Stock &stock : sortedStocks(stocks, FavoritesSort(sort)))
            order.append(stock.symbol());
        QTEST(order, "order");
    }

    void cardGrid_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cardWidth");
        // Cards are 10 apart, so three columns lose 20 to gaps: (819 - 20) / 3 is about 266.3.
        QTest::newRow("three") << 819.0 << 3 << (819.0 - 20) / 3;
        // One column is the least there is, even when the card gets narrower than in the other
        // rows.
        QTest::newRow("narrow") << 200.0 << 1 << 200.0;
        // 2 * 260 + 10 = 530, so two cards of 260 fit with nothing to spare; a rounding slip would
        // lose a column.
        QTest::newRow("exactly two") << 530.0 << 2 << 260.0;
    }

    void cardGrid()
    {
        QFETCH(double, width);
        const FavoritesCardGrid grid = favoritesCardGrid(width);
        QTEST(grid.columns, "columns");
        QTEST(grid.cardWidth, "cardWidth");
    }

    void summaryCountsStarredOnly()
    {
        const QList<Stock> stocks {
            stockOf("A", 1), stockOf("B", -2), stockOf("C", std::nullopt), stockOf("D", 3)};
        // The second argument names the un-starred stocks, so D drops out although it rose by 3.
        // That leaves A, B and C: one up, one down, and C, which is followed but has no change and
        // counts as neither.
        const FavoritesSummary summary = favoritesSummary(stocks, {"D"});
        QCOMPARE(summary.following, 3);
        QCOMPARE(summary.advancing, 1);
        QCOMPARE(summary.declining, 1);
    }

    void footerTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("warning");
        QTest::addColumn<std::optional<QString>>("asOf");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> none;
        const std::optional<QString> asOf("2024-03-07T15:05:00Z");
        // The rows set out which condition wins. A warning beats everything, even with a time and
        // a live feed.
        QTest::newRow("warning") << std::optional<QString>("x") << asOf << true
                                 << int(QuoteFeedState::live)
                                 << "Quotes unavailable. Refresh to retry.";
        // Without a time there is nothing to date, so the live state isn't mentioned either.
        QTest::newRow("no time") << none << none << true << int(QuoteFeedState::live)
                                 << "Quotes appear after you connect.";
        // A feed that hasn't started counts as a snapshot, even though the state passed in says
        // live.
        QTest::newRow("stopped") << none << asOf << false << int(QuoteFeedState::live)
                                 << " · Quote snapshot";
        QTest::newRow("live") << none << asOf << true << int(QuoteFeedState::live) << " · Live";
        QTest::newRow("delayed") << none << asOf << true << int(QuoteFeedState::delayed)
                                 << " · Delayed quotes";
        QTest::newRow("polling") << none << asOf << true << int(QuoteFeedState::polling)
                                 << " · Quote snapshot";
    }

    void footerTexts()
    {
        QFETCH(std::optional<QString>, warning);
        QFETCH(std::optional<QString>, asOf);
        QFETCH(bool, started);
        QFETCH(int, state);
        QFETCH(QString, expected);
        const QString text = quoteStatusText(warning, asOf, started, QuoteFeedState(state));
        // Only the ending is compared; with a time given, the text also has a part before the dot,
        // which this test leaves open.
        QVERIFY2(text.endsWith(expected), qPrintable(text));
    }

    void sessionLabelIsLowerCasedWithSpaces()
    {
        // Both kinds of change in one input: the underscore becomes a space and the capitals are
        // lowered, while the space already there stays.
        QCOMPARE(sessionLabelText("PRE_MARKET Open"), "pre market open");
    }
};

ORVEX_TEST_MAIN(FavoritesScreenControllerTest)
#include "tst_favorites_screen_controller.moc"
