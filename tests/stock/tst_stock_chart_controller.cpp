/*
 * Runs the chart controller, the symbol search and the chart widgets against the test backend of
 * an `EndpointFixture`. A typical test sets up faults, builds its object, starts it, waits until
 * loading ends and then reads the state and the requests the backend saw. Delayed answers make
 * requests overlap, which shows that late answers are dropped and writes stay in order. The
 * fixture comes first in each test that has one, because the objects built after it use its api
 * until they are destroyed. Answers need the real event loop, while the search delay runs on the
 * fixture's own clock.
 */
#include "app/core/endpoints/account_endpoints.h"
#include "app/stock/chart/compare_search.h"
#include "app/stock/chart/overlays_panel.h"
#include "app/stock/chart/price_chart_area.h"
#include "app/stock/chart/stock_chart.h"
#include "app/stock/chart/stock_chart_controller.h"
#include "app/stock/page/stock_card_context.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::test;
using sample::Fault;

namespace {

// Spins the event loop so answers can arrive. A timeout fails the test but returns only from this
// helper, so the caller's next lines still run. Call it after `start()`: it returns at once when
// nothing is loading.
void waitIdle(StockChartController &chart)
{
    QTRY_VERIFY_WITH_TIMEOUT(!chart.loading(), 10000);
}

// Counts POST requests only, so reads of the same path don't change the result.
size_t preferenceWrites(const EndpointFixture &fixture)
{
    size_t writes = 0;
    for (const auto &seen : fixture.backend.requestsTo("/api/v1/preferences"))
        writes += seen.method == QStringLiteral("POST") ? 1 : 0;
    return writes;
}

} // namespace

class StockChartControllerTest : public QObject {
    Q_OBJECT
private slots:
    void loadsTheRememberedRange()
    {
        EndpointFixture fixture;
        ChartRangeMemory memory {[](const QString &symbol) {
            return symbol == "ALPN" ? std::optional<QString>("6M") : std::nullopt;
        }};
        StockChartController chart(*fixture.api, "ALPN", std::nullopt, memory);
        // Checked before `start()`: the remembered range is in place once the controller is built,
        // so the first load can use it.
        QCOMPARE(chart.range(), QStringLiteral("6M"));
        chart.start();
        waitIdle(chart);
        QCOMPARE(chart.error(), std::nullopt);
        QVERIFY(chart.prices().size() > 100);
        // ISO dates sort as text in date order, so a string comparison is enough.
        QVERIFY(chart.prices().last().date() <= QStringLiteral("2024-01-02"));
        QVERIFY(!chart.isCompareMode());
    }

    void onlyTheLastOfTwoQuickRangesLands()
    {
        EndpointFixture fixture;
        // The delay keeps the earlier loads unanswered while the next range is chosen.
        fixture.backend.injectFault(
            "/api/v1/stocks/{symbol}/chart", Fault {Fault::Kind::Delay, 150});
        std::optional<QString> remembered;
        // Only the third callback is given; the controller has to cope with the two empty ones.
        // `remembered` is captured by reference and so is declared before the chart.
        ChartRangeMemory memory {
            {}, {}, [&](const QString &, const QString &range) { remembered = range; }};
        StockChartController chart(*fixture.api, "BLUF", std::nullopt, memory);
        chart.start();
        chart.selectRange("5Y");
        chart.selectRange("1M");
        // `start()` and the two selections each begin a load: 1 + 1 + 1 = 3.
        QCOMPARE(chart.loadGeneration(), 3);
        waitIdle(chart);
        // Loading ends with the newest answer. The extra 300 ms outlast the 150 ms delay, so a
        // late 5Y answer would show up in the checks below.
        QTest::qWait(300);
        QCOMPARE(chart.range(), QStringLiteral("1M"));
        // A month has fewer than 30 trading days and five years over a thousand, so the count
        // tells which answer was kept.
        QVERIFY(chart.prices().size() < 30);
        QCOMPARE(remembered, QStringLiteral("1M"));
        // The symbol's range and the global range, lower-cased.
        QTRY_VERIFY(preferenceWrites(fixture) >= 4);
    }

    void intradayRangeReadsTimestampsAndPreviousClose()
    {
        EndpointFixture fixture;
        StockChartController chart(*fixture.api, "CDRW", StockChartRecipe {"1D", {}});
        chart.start();
        waitIdle(chart);
        QCOMPARE(chart.error(), std::nullopt);
        QVERIFY(chart.isIntraday());
        QVERIFY(chart.prices().size() > 50);
        // An intraday point has a clock time after the date, split by a space.
        QVERIFY(chart.prices().first().date().contains(' '));
        QVERIFY(chart.previousClose().has_value());
        QVERIFY(!chart.isCompareMode());
    }

    void failingBenchmarkLeavesTheChart()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault("/api/v1/market/index/{symbol}/history", Fault {});
        ChartOverlayPrefs overlays;
        overlays.showSp500 = true;
        overlays.showNasdaq = true;
        StockChartController chart(*fixture.api, "DLTA", StockChartRecipe {"1Y", overlays});
        chart.start();
        waitIdle(chart);
        // Waits for one request per switched-on benchmark. Without it the checks below could pass
        // simply because nothing had been asked for yet.
        QTRY_VERIFY(
            fixture.backend.requestsTo("/api/v1/market/index/{symbol}/history").size() == 2);
        QCOMPARE(chart.error(), std::nullopt);
        QVERIFY(chart.prices().size() > 200);
        QVERIFY(chart.sp500Series().isEmpty());
        // Both benchmark switches are on, yet compare mode stays off, because it depends on series
        // that really loaded.
        QVERIFY(!chart.isCompareMode());
    }

    void benchmarksAndComparisonsMakeCompareMode()
    {
        EndpointFixture fixture;
        ChartOverlayPrefs overlays;
        overlays.showSp500 = true;
        overlays.compareSymbols = {"FRNK"};
        overlays.showSma50 = true;
        StockChartController chart(*fixture.api, "EMBR", StockChartRecipe {"1Y", overlays});
        chart.start();
        // Waits for the comparison itself, which is a request apart from the chart's prices.
        QTRY_VERIFY(!chart.compareSeries().isEmpty());
        QVERIFY(chart.isCompareMode());
        QVERIFY(!chart.sp500Series().isEmpty());
        QVERIFY(!chart.indicators().sma50.isEmpty());
        QCOMPARE(chart.compareSeries().first().first, QStringLiteral("FRNK"));
        // A recipe keeps every preference untouched.
        chart.selectRange("3M");
        waitIdle(chart);
        QCOMPARE(preferenceWrites(fixture), size_t(0));
        QCOMPARE(
            fixture.backend.requestsTo("/api/v1/preferences/chart-overlays").size(), size_t(0));
    }

    void comparisonRules()
    {
        EndpointFixture fixture;
        // Slow writes: a burst of changes writes the first at once and then only the latest, so
        // no write can overtake another.
        fixture.backend.injectFault("/api/v1/preferences", Fault {Fault::Kind::Delay, 100});
        StockChartController chart(*fixture.api, "GLDN", std::nullopt);
        chart.start();
        waitIdle(chart);
        // Trimmed and upper-cased this is the chart's own symbol, so it isn't added.
        chart.addComparison(" gldn ");
        chart.addComparison("");
        chart.addComparison("hlxs");
        chart.addComparison("HLXS");
        chart.addComparison("IRNW");
        chart.addComparison("KSTL");
        // The fourth different symbol is ignored: three are already in the list.
        chart.addComparison("LMNR");
        QCOMPARE(chart.overlays().compareSymbols, (QStringList {"HLXS", "IRNW", "KSTL"}));
        chart.removeComparison("irnw");
        QCOMPARE(chart.overlays().compareSymbols, (QStringList {"HLXS", "KSTL"}));
        // Asks the server again on each try until the last write has landed. These reads aren't
        // POSTs and so don't disturb the count below.
        QTRY_COMPARE(await(endpoints::getPreference(*fixture.api, "chart_compare_symbols")),
            std::optional<QString>("HLXS,KSTL"));
        // HLXS is written at once. IRNW, KSTL and the removal all come during that slow write and
        // end up in one second write, "HLXS,KSTL".
        QCOMPARE(preferenceWrites(fixture), size_t(2));
    }

    void serverRangePreferenceWins()
    {
        EndpointFixture fixture;
        // Saved in lower case before the chart exists; the controller has to turn it into the "5Y"
        // it uses itself.
        await(endpoints::savePreference(*fixture.api, "chart_range_MRDN", "5y"));
        std::optional<QString> remembered;
        StockChartController chart(*fixture.api, "MRDN", std::nullopt,
            {{}, {}, [&](const QString &, const QString &range) { remembered = range; }});
        chart.start();
        // The preference is fetched after `start()`, so the range changes only when the answer
        // arrives. It is then also passed to the local memory.
        QTRY_COMPARE(chart.range(), QStringLiteral("5Y"));
        QCOMPARE(remembered, QStringLiteral("5Y"));
        waitIdle(chart);
        QVERIFY(chart.prices().size() > 1000);
    }

    void recipesCompareByValue()
    {
        ChartOverlayPrefs a;
        a.compareSymbols = {"A", "B"};
        ChartOverlayPrefs b = a;
        // `b` is a separate copy, so equality must come from the contents.
        QVERIFY((StockChartRecipe {"1Y", a}).sameAs({"1Y", b}));
        b.showWma = true;
        QVERIFY(!(StockChartRecipe {"1Y", a}).sameAs({"1Y", b}));
        QVERIFY(!(StockChartRecipe {"1Y", a}).sameAs({"5Y", a}));
    }

    void compareSearchKeepsOnlyTheNewestAnswer()
    {
        EndpointFixture fixture;
        CompareSearch search(*fixture.api, "ALPN", {"BLUF"});
        fixture.backend.injectFault("/api/v1/search", Fault {Fault::Kind::Delay, 300});
        search.setText("a");
        // Moves the fixture's clock past the typing delay, which sends the request without a real
        // wait.
        fixture.clock.advance(CompareSearch::kDebounce);
        QVERIFY(search.searching());
        // Cleared after the first request has left, so the second is quick and overtakes it.
        fixture.backend.clearFaults();
        search.setText("Cedar");
        fixture.clock.advance(CompareSearch::kDebounce);
        QTRY_VERIFY(!search.searching());
        // Outlasts the 300 ms delay: the answer for "a" has arrived by now and must not replace
        // the one for "Cedar".
        QTest::qWait(400);
        QCOMPARE(search.results().size(), 1);
        QCOMPARE(search.results().first().symbol(), QStringLiteral("CDRW"));
    }

    void compareSearchShowsAFailure()
    {
        EndpointFixture fixture;
        CompareSearch search(*fixture.api, "ALPN", {});
        fixture.backend.injectFault(
            "/api/v1/search", Fault {Fault::Kind::Fail, 0, 503, "down", "Search is resting."});
        search.setText("Cedar");
        fixture.clock.advance(CompareSearch::kDebounce);
        QTRY_VERIFY(!search.searching());
        QVERIFY(search.failure().has_value());
        QVERIFY(search.emptyText().contains("Search is resting."));
        // A blank text drops the failure at once, with no clock step, and brings back the prompt.
        search.setText(" ");
        QCOMPARE(search.emptyText(), QStringLiteral("Type a symbol to compare"));
    }

    void keptChartFollowsPaletteAndHover()
    {
        EndpointFixture fixture;
        StockChart chart({.api = *fixture.api}, "ALPN", "USD", nullptr, std::nullopt);
        chart.resize(900, 560);
        chart.show();
        waitIdle(chart.controller());
        auto *canvas = chart.findChild<PriceChartArea *>();
        // Taken after loading has ended, as the reference that later pictures must match pixel for
        // pixel.
        const QImage plain = canvas->grab().toImage();
        chart.controller().setHoverIndex(10);
        QVERIFY(canvas->grab().toImage() != plain);
        chart.controller().setHoverIndex(std::nullopt);
        QCOMPARE(canvas->grab().toImage(), plain);
        setCurrentPalette(Brightness::dark);
        const QImage dark = canvas->grab().toImage();
        // The palette is shared by all widgets, so it is set back before the checks; a failing one
        // then can't leave the next test dark.
        setCurrentPalette(Brightness::light);
        QVERIFY(dark != plain);
        QCOMPARE(canvas->grab().toImage(), plain);
    }

    void overlaysPanelHangsUnderItsButtonAndTogglesInPlace()
    {
        EndpointFixture fixture;
        QWidget window;
        window.resize(1000, 700);
        auto *chart
            = new StockChart({.api = *fixture.api}, "ALPN", "USD", nullptr, std::nullopt, &window);
        chart->setGeometry(20, 20, 900, 560);
        window.show();
        waitIdle(chart->controller());
        auto *button = chart->findChild<QWidget *>("chart-overlays");
        QTest::mouseClick(button, Qt::LeftButton);
        // A QPointer turns null when its object is destroyed, which is how the checks below see
        // the panel close.
        QPointer<OverlaysPanel> layer = window.findChild<OverlaysPanel *>();
        QVERIFY(layer);
        QCOMPARE(layer->geometry(), window.rect());
        const QRect panel = layer->panel()->geometry();
        QCOMPARE(panel.width(), OverlaysPanel::kWidth);
        // `QRect::right()` is the last column inside the rectangle, hence the + 1. The panel's
        // right edge lines up with the button's, 6 pixels below it.
        QCOMPARE(QPoint(panel.right() + 1, panel.top()),
            button->mapTo(&window, QPoint(button->width(), button->height() + 6)));

        auto *sma = layer->findChild<QWidget *>("chart-overlay-chart_show_sma_20");
        QTest::mouseClick(sma, Qt::LeftButton);
        QVERIFY(chart->controller().overlayOn("chart_show_sma_20"));
        QVERIFY2(layer, "a row toggles without closing the panel");
        QTest::mouseClick(sma, Qt::LeftButton);
        QVERIFY(!chart->controller().overlayOn("chart_show_sma_20"));

        // The layer fills the window, so this point hits it outside the panel and closes it.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!layer);
        QTest::mouseClick(button, Qt::LeftButton);
        layer = window.findChild<OverlaysPanel *>();
        QVERIFY(layer);
        QTest::keyClick(layer, Qt::Key_Escape);
        QTRY_VERIFY(!layer);
        QTest::mouseClick(button, Qt::LeftButton);
        layer = window.findChild<OverlaysPanel *>();
        delete chart;
        // The layer outlives the chart, so it isn't the chart's child. It must be hidden
        // immediately, before any event runs, and is destroyed later by the event loop.
        QVERIFY(layer && !layer->isVisible());
        QTRY_VERIFY(!layer);
    }
};

ORVEX_TEST_MAIN(StockChartControllerTest)
#include "tst_stock_chart_controller.moc"
