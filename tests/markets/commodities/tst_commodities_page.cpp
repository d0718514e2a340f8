/*
 * Checks the commodities board on two levels: the plain functions that filter, word and measure
 * its cards, and the whole screen over a backend whose answers and clock the test controls. A
 * screen test builds the fixture, sets up scripted answers or faults, and then calls open(), which
 * creates the screen and waits for its first load. After that, time moves when the test advances
 * the fixture's clock, and requests are told apart by whether they ask for the series. Widgets are
 * looked up by object name. The last slot writes pictures for viewing.
 */
#include "app/markets/commodities/commodities_screen.h"
#include "app/markets/commodities/commodity_board_cards.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/styled_text.h"
#include "sample_backend/market_routes.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/scripted_route.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace orvex;
using namespace orvex::test;
using std::chrono::seconds;

namespace {

// Full loads and polls share this path; the query tells them apart.
const QString kBoardPath = QStringLiteral("/api/v1/commodities");
// A Thursday afternoon in New York: the day session trades.
const QDateTime kThursday(QDate(2026, 12, 10), QTime(19, 30), Qt::UTC);

// The commodities page in a window of its own over the sample backend (or a scripted board).
struct CommoditiesPage {
    explicit CommoditiesPage(bool sampleData = true, int width = 1440)
        : fixture(sampleData, kThursday)
    {
        // The market clock of the backend is set to the same moment that the fixture gets, so that
        // the session shown and the page's own time agree.
        sample::SampleMarketClock::of(fixture.backend).setNow(kThursday);
        if (!sampleData)
            board.install(fixture.backend, kBoardPath);
        window->resize(width, 900);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        window->show();
        (void)layout;
    }
    // Runs before the members are destroyed, so the screen, a child of the window, goes while its
    // context and backend still exist. The QPointer is null if another owner has already deleted
    // the window, and deleting null does nothing.
    ~CommoditiesPage() { delete window.data(); }

    // Scripted answers and faults meant for the first load must be in place before this call.
    // Tests that do not poll pass false, so that no timer changes the page under them.
    void open(bool timersAllowed = true)
    {
        page = new CommoditiesScreen(pageContext.context, timersAllowed);
        window->layout()->addWidget(page);
        page->setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(!page->controller().loading(), 10000);
    }

    // With true it counts the loads that ask for the series, with false the polls that do not.
    // After open() and one tick, both counts are 1.
    int requests(bool series) const
    {
        int count = 0;
        for (const auto &seen : fixture.backend.requestsTo(kBoardPath))
            count += seen.query.contains(QStringLiteral("include=series")) == series ? 1 : 0;
        return count;
    }

    // One tick of the open-market period, waited for until the poll's answer is in.
    void tick()
    {
        // Read before the clock moves, so that the poll caused by the advance is the one that
        // raises the count.
        const int before = requests(false);
        fixture.clock.advance(seconds(3));
        QTRY_COMPARE(requests(false), before + 1);
        // The count only proves that the request was seen; this gives the event loop time to
        // deliver the answer to the page.
        QTest::qWait(50);
    }

    // Needs open() first, since the search starts at the page. A missing widget gives null, which
    // the tests use to prove absence.
    QWidget *find(const QString &key) const { return page->findChild<QWidget *>(key); }

    // The order of the members matters: the preferences need the directory, and the page context
    // needs both the fixture's api and the preferences.
    EndpointFixture fixture;
    ScriptedRoute board;
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};
    PageContextFixture pageContext {*fixture.api, preferences};
    QPointer<QWidget> window = new QWidget;
    CommoditiesScreen *page = nullptr;
};

// Every contract made here is up 0.5% and lies inside its year's range: a price of 2000 gives a
// low of 1000 and a high of 4000.
CommodityQuote contract(const QString &symbol, const QString &category, double price)
{
    CommodityQuote quote;
    quote.symbol = quote.name = symbol;
    quote.category = category;
    quote.price = price;
    quote.changePercent = 0.5;
    quote.yearLow = price / 2;
    quote.yearHigh = price * 2;
    return quote;
}

} // namespace

class CommoditiesPageTest : public QObject {
    Q_OBJECT
private slots:
    void theViewKeepsTheThreeComplexesWithoutMicros()
    {
        // Softs come first in the input and there is an empty Energy group, yet the result is
        // Energy, then Metals: the order is that of the view and not of the answer.
        const QList<CommodityCategory> categories
            = complexesOnly({{"Softs", {contract("KCUSX", "Softs", 2)}},
                {"Metals", {contract("GCUSD", "Metals", 2000), contract("MGCUSD", "Metals", 2000)}},
                {"Energy", {}}, {"Energy", {contract("CLUSD", "Energy", 70)}}});
        QCOMPARE(categories.size(), 2);
        QCOMPARE(categories[0].name, "Energy");
        // Choosing Metals narrows the board to one group with one contract, as the micro MGCUSD is
        // gone. Movers and lanes ignore the choice: gold and crude oil both count as movers, and
        // all three lanes stay, with Agriculture empty.
        const CommoditiesCardsData data = commoditiesCards(
            categories, {}, BenchmarkPeriod::sixMonths, "Metals", FuturesSession {});
        // Absent benchmarks keep their complex label; the board shows the chosen group only.
        QCOMPARE(data.cells[0].complex, "Energy");
        QVERIFY(!data.cells[0].quote && data.cells[0].points.isEmpty());
        QCOMPARE(data.cells[2].complex, "Agriculture");
        QCOMPARE(data.boardGroups.size(), 1);
        QCOMPARE(data.boardGroups[0].second.size(), 1);
        QCOMPARE(data.movers.size(), 2);
        QCOMPARE(data.lanes.size(), 3);
        QVERIFY(data.lanes[2].second.isEmpty());
        QCOMPARE(data.moversSubtitle, "2 up, 0 down, 0 flat · vs Friday settle");
        QVERIFY(complexesOnly({{"Softs", {contract("KCUSX", "Softs", 2)}}}).isEmpty());
    }

    void textsOfTheCards_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mover up") << moverValueText(1.234) << "+1.23%";
        // A loss that rounds to zero takes the plus sign; -0.005 is the row that already shows as
        // -0.01%.
        QTest::newRow("mover tiny loss") << moverValueText(-0.004) << "+0.00%";
        QTest::newRow("mover loss") << moverValueText(-0.005) << "-0.01%";
        QTest::newRow("mover missing") << moverValueText(std::nullopt) << "\u2014";
        QTest::newRow("board none") << boardSubtitle(0) << "0 front-month contracts";
        QTest::newRow("board one") << boardSubtitle(1) << "1 front-month contract";
        QTest::newRow("board two") << boardSubtitle(2) << "2 front-month contracts";
        QTest::newRow("header")
            << commoditiesHeader(std::nullopt, kThursday).line
            << "Energy, metals and agriculture futures · change vs Wednesday settle";
        // 19:30 UTC in December is 14:30 in New York, five hours behind.
        QTest::newRow("chip") << commoditiesHeader(kThursday, kThursday).chip
                              << "Day session · Thu 2:30 PM ET";
    }
    void textsOfTheCards()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void gridFrom996()
    {
        // The limit applies to the width of the cards. The window needs 16 pixels more, hence 996
        // in the name.
        QVERIFY(commoditiesGrid(980).wide);
        QVERIFY(!commoditiesGrid(979).wide);
        // Both columns and the gap of 8 pixels must add up to the full width, with no pixel lost
        // to rounding.
        const CommoditiesGrid grid = commoditiesGrid(1072);
        QCOMPARE(grid.left + 8 + grid.right, 1072);
    }

    // The answer is a valid board, but its one category is filtered out, so the page must show its
    // empty state with a way to refresh.
    void aBoardOutsideTheComplexesShowsTheEmptyState()
    {
        CommoditiesPage page(false);
        page.board.answer(200,
            R"({"categories": [{"name": "Softs", "commodities": [{"symbol": "KCUSX", "price": 2}]}]})");
        page.open(false);
        QVERIFY(page.find("commodities-empty")->isVisible());
        QVERIFY(page.find("commodities-empty-refresh"));
    }

    void theSampleBoardShowsEveryCardWithoutMicros()
    {
        CommoditiesPage page;
        page.open(false);
        QVERIFY(page.find("commodities-scroll")->isVisible());
        for (const char *key :
            {"hero-BZUSD", "sparkline-GCUSD", "spread-crack-321", "lane-plot-Metals",
                "lane-label-GCUSD", "lane-dot-ZSUSX", "mover-CLUSD", "commodity-LEUSX",
                "category-Agriculture", "benchmark-period-6M", "futures-filter-All"})
            QVERIFY2(page.find(key), key);
        // The micros must be missing from the board, the lanes and the movers alike, which is why
        // each symbol is tried with three prefixes.
        for (const char *micro : {"MGCUSD", "SILUSD"})
            for (const char *prefix : {"commodity-", "lane-label-", "mover-"})
                QVERIFY(!page.find(prefix + QString::fromLatin1(micro)));
        QVERIFY(!page.find("commodity-KCUSX"));
        // Wide: the spreads card ends level with the benchmarks card.
        QVERIFY(page.page->cards().wide());
        const QRect bench = page.find("commodities-benchmarks")->geometry();
        const QRect spreads = page.find("commodities-spreads")->geometry();
        QCOMPARE(spreads.bottom(), bench.bottom());
        QVERIFY(page.find("commodities-spreads-note")->isVisible());
        // A contract opens its page.
        QTest::mouseClick(page.find("commodity-GCUSD"), Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(page.pageContext.navigator.stocks, QStringList {"GCUSD"});
        // The period and the group re-cut what is shown.
        qobject_cast<QAbstractButton *>(page.find("futures-filter-Metals"))->click();
        // Choosing Metals removes the cattle row from the board and keeps gold.
        QVERIFY(!page.find("commodity-LEUSX"));
        QVERIFY(page.find("commodity-GCUSD"));
        qobject_cast<QAbstractButton *>(page.find("benchmark-period-1M"))->click();
        QCOMPARE(page.page->controller().period(), BenchmarkPeriod::oneMonth);
    }

    // A poll asks for no series, so the three benchmarks of the first load must survive its
    // answer.
    void pollsKeepTheSeriesAndRunOnlyWhileActive()
    {
        CommoditiesPage page;
        page.open();
        CommoditiesScreen &screen = *page.page;
        const qsizetype series = screen.controller().benchmarks().size();
        QCOMPARE(series, 3);
        QVERIFY(screen.controller().polling());
        page.tick();
        QCOMPARE(screen.controller().benchmarks().size(), series);
        screen.setActive(false);
        QVERIFY(!screen.controller().polling());
        // This is forty polling periods of three seconds, yet the count stays at the one poll made
        // before the page became inactive.
        page.fixture.clock.advance(seconds(120));
        QTest::qWait(50);
        QCOMPARE(page.requests(false), 1);
        // Coming back restarts the timer without a new full load.
        screen.setActive(true);
        page.tick();
        QCOMPARE(page.requests(true), 1);
    }

    void aSuccessfulPollClearsTheFailureOfTheLoad()
    {
        CommoditiesPage page;
        // The fault is set before open() to hit the first load, and cleared before the tick so
        // that the poll gets a board.
        page.fixture.backend.injectFault(kBoardPath, sample::Fault {.status = 503});
        page.open();
        CommoditiesScreen &screen = *page.page;
        QVERIFY(screen.controller().error());
        QVERIFY(page.find("commodities-failure")->isVisible());
        page.fixture.backend.clearFaults();
        page.tick();
        QTRY_VERIFY(!screen.controller().error());
        QVERIFY(page.find("commodities-scroll")->isVisible());
        QVERIFY(page.find("commodity-GCUSD"));
    }

    void theLayoutStacksBelow980()
    {
        // The cards get 16 pixels less than the window, so this gives them 979, one short of the
        // wide layout.
        CommoditiesPage page(true, 979 + 16);
        page.open(false);
        // Until the first layout settles, the cards may be measured with a scroll bar beside them.
        QTRY_COMPARE(page.page->cards().width(), 979);
        QVERIFY(!page.page->cards().wide());
        page.window->resize(980 + 16, 900);
        QTRY_VERIFY(page.page->cards().wide());
    }

    // Not a check: the page at 1440 by 900 and at 940 by 680, in both palettes, for the eye.
    void pictures()
    {
        const QString folder = outputPath(QStringLiteral("commodities")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            PictureDisplayMode palette(mode);
            const QString suffix = u'-' + displayModeName(mode) + QStringLiteral(".png");
            for (const QSize size : {QSize(1440, 900), QSize(940, 680)}) {
                CommoditiesPage page;
                // Declared after the page, the host is destroyed first; the page's QPointer then
                // tells whether the window went with it.
                DisplayModeHost host(palette.display, nullptr);
                host.setContent(page.window);
                host.resize(size);
                host.show();
                page.open(false);
                QTest::qWait(100);
                QVERIFY(host.grab().save(
                    folder + QStringLiteral("page-%1").arg(size.width()) + suffix));
            }
        }
    }
};

// A class with Q_OBJECT in a .cpp file needs its generated moc code included after it.
ORVEX_TEST_MAIN(CommoditiesPageTest)
#include "tst_commodities_page.moc"
