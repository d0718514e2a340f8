/*
 * Checks the page of a single contract from the inside out: first the functions that word, read
 * and measure its cards, then the controller that loads them, then the laid-out screen. Tests of
 * loading create a controller through the fixture, let settle() wait for its first answers, and
 * then compare its state with the number of requests the backend saw. Screen tests replace the
 * chart and the action row with plain widgets, and record opened symbols and messages in the
 * fixture. Faults have to be injected before the request they should hit. The last slot writes
 * pictures for viewing.
 */
#include "app/markets/commodities/contract/commodity_detail_screen.h"
#include "app/markets/commodities/contract/commodity_detail_view.h"
#include "app/models/number_format.h"
#include "app/ui/display_mode_host.h"
#include "sample_backend/market_routes.h"
#include "tests/models/json_fixture.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace orvex;
using namespace orvex::test;
using std::chrono::milliseconds;

namespace {

const QDateTime kContractMoment(QDate(2026, 12, 10), QTime(19, 30), Qt::UTC);
// Signed texts on this page use the true minus sign U+2212; an expected text with a hyphen would
// not match.
const QString kMinus = QStringLiteral("\u2212");

// The name is unlike the backend's, so a test can tell from the quote whether it came from the
// stash or from a request.
boost::json::object stashedGold()
{
    return {
        {"symbol", "GCUSD"}, {"name", "Stashed gold"}, {"category", "Metals"}, {"price", 2000.0}};
}

// A contract page (or its controller alone) over the sample backend, its clocks stopped.
struct ContractFixture {
    ContractFixture() : fixture(true, kContractMoment)
    {
        sample::SampleMarketClock::of(fixture.backend).setNow(kContractMoment);
    }
    // Deletes the window, and the screen inside it, while the api and preferences they use are
    // still alive.
    ~ContractFixture() { delete window.data(); }

    // Each call replaces the controller made before, so a reference from an earlier call must not
    // be used afterwards. Timers are off unless asked for, which leaves polls to the test's own
    // calls of run(true).
    CommodityDetailController &controller(const QString &symbol, bool timers = false)
    {
        made = std::make_unique<CommodityDetailController>(*fixture.api,
            pageContext.context.marketStatus, pageContext.context.favorites,
            CommodityDetailController::Inputs {
                .stock = Stock(Stock::Fields {.symbol = symbol, .name = symbol}),
                .showMessage = [this](const QString &text, int) { messages.append(text); }},
            timers);
        return *made;
    }

    // Having no request in flight is not enough, as that also holds before anything was sent; a
    // quote or an error must be there too. A card without any status counts as settled, because it
    // is not loading.
    static void settle(const CommodityDetailController &state)
    {
        QTRY_VERIFY_WITH_TIMEOUT(state.inFlight() == 0 && (state.quote() || state.error())
                && state.cotStatus() != CotStatus::loading
                && state.seasonalityStatus() != SeasonalityStatus::loading,
            10000);
    }

    // Builds the page and returns it loaded and laid out. The window can hold only one layout, so
    // a fixture takes one such call.
    CommodityDetailScreen &screen(const QString &symbol, int width = 1280)
    {
        CommodityDetailInputs inputs {
            .stock = Stock(
                Stock::Fields {.symbol = symbol, .name = symbol, .kind = StockKind::commodity})};
        inputs.onOpenStock = [this](const Stock &stock) { opened.append(stock.symbol()); };
        // The trailing widget comes from the screen and has to be placed by whoever makes the
        // chart, or it would not appear on the page. The symbol goes into the object name.
        inputs.makeChart = [](const QString &symbol, const QString &, const ChartOverlayPrefs &,
                               QWidget *trailing) {
            auto *chart = new QWidget;
            chart->setObjectName(QStringLiteral("chart-of-") + symbol);
            chart->setMinimumHeight(120);
            auto *row = new QHBoxLayout(chart);
            row->addStretch(1);
            row->addWidget(trailing, 0, Qt::AlignTop);
            return chart;
        };
        // Each button carries its action's key as object name, so find() reaches it, and a click
        // runs the action itself.
        inputs.makeActionRow = [](const QList<CommodityAction> &actions) {
            auto *row = new QWidget;
            auto *layout = new QHBoxLayout(row);
            for (const CommodityAction &action : actions) {
                auto *button = new QPushButton(action.label);
                button->setObjectName(action.key);
                QObject::connect(button, &QPushButton::clicked, action.onPressed);
                layout->addWidget(button);
            }
            layout->addStretch(1);
            return row;
        };
        window->resize(width, 900);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new CommodityDetailScreen(pageContext.context, std::move(inputs), false);
        layout->addWidget(page);
        window->show();
        settle(page->controller());
        QTest::qWait(50);
        return *page;
    }

    // Searches from the window, so it finds nothing until screen() has put a page there.
    QWidget *find(const QString &key) const { return window->findChild<QWidget *>(key); }

    EndpointFixture fixture;
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};
    PageContextFixture pageContext {*fixture.api, preferences};
    // Declared after the fixture and the page context, so it is destroyed before the api, market
    // status and favourites it was given.
    std::unique_ptr<CommodityDetailController> made;
    QPointer<QWidget> window = new QWidget;
    CommodityDetailScreen *page = nullptr;
    QStringList opened;
    QStringList messages;
};

} // namespace

class CommodityDetailTest : public QObject {
    Q_OBJECT
private slots:
    void positioningTexts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero net") << cotContracts(0.0, true) << compact(std::optional(0.0));
        // The sign is put before the shortened magnitude, not produced by the shortening.
        QTest::newRow("short") << cotContracts(-12345.0, true)
                               << kMinus + compact(std::optional(12345.0));
        QTest::newRow("long") << cotContracts(2500.0, true) << "+" + compact(std::optional(2500.0));
        QTest::newRow("unsigned") << cotContracts(2500.0) << compact(std::optional(2500.0));
        QTest::newRow("missing") << cotContracts(std::nullopt) << "\u2014";
        // The share keeps the sign of its value even when it rounds to zero, and zero itself gets
        // a plus. The seasonal percentage below differs: -0.03 loses its sign and reads 0.0%.
        QTest::newRow("oi tiny short") << cotShareOfOpenInterest(-0.04) << kMinus + "0.0%";
        QTest::newRow("oi zero") << cotShareOfOpenInterest(0.0) << "+0.0%";
        QTest::newRow("day") << cotDay(QDate(2024, 5, 14)) << "Tue 14 May";
        QTest::newRow("pct 3") << seasonalPct(3.0) << "+3.0%";
        QTest::newRow("pct -1.26") << seasonalPct(-1.26) << kMinus + "1.3%";
        QTest::newRow("pct -0.03") << seasonalPct(-0.03) << "0.0%";
        // Values that are not finite read as missing, with the same dash as an absent number.
        QTest::newRow("pct nan") << seasonalPct(std::nan("")) << "\u2014";
        QTest::newRow("pct inf") << seasonalPct(std::numeric_limits<double>::infinity())
                                 << "\u2014";
        QTest::newRow("pct 2 digits") << seasonalPct(0.004, 2) << "0.00%";
        // 97.6 is 2.4% under the high of 100, which rounds to 2%.
        QTest::newRow("drawdown") << drawdownText(
            CommodityQuote {.price = 97.6, .yearLow = 50.0, .yearHigh = 100.0})
                                  << "Down 2% from 52-week high";
        // A price above the recorded high counts as being at the high, not as a negative drawdown.
        QTest::newRow("at high") << drawdownText(
            CommodityQuote {.price = 101.0, .yearLow = 50.0, .yearHigh = 100.0})
                                 << "At 52-week high";
    }
    void positioningTexts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void positioningReadsLenientlyAndNamesTheReleaseDay()
    {
        // A number in quotes is accepted, while true is not a number and leaves the open interest
        // empty. Of the five series entries two survive: the others have an unreadable date, are
        // no object, or have no readable net.
        const CommodityPositioning read = CommodityPositioning::fromJson(jsonObject(R"({
            "report_date": "2024-05-14", "released_at": "2024-05-17T19:30:00Z",
            "managed_money_net": "12.5", "open_interest": true,
            "series": [{"date": "2024-05-07", "net": 3}, {"date": "soon", "net": 4}, 7,
                       {"date": "2024-05-14", "net": "x"}, {"date": "2024-05-14", "net": -2}]})"));
        QCOMPARE(read.managedMoneyNet, 12.5);
        QVERIFY(!read.openInterest);
        QCOMPARE(read.series.size(), 2);
        // The answer names no source, so the default is used.
        QCOMPARE(read.source, "CFTC Commitments of Traders");
        QCOMPARE(cotSubtitle(read), "As of Tue 14 May, released Fri 17 May");
        // The release day is the first Friday on or after the date: Friday 17 May stays, Saturday
        // 18 May moves on to 24 May.
        QCOMPARE(cotReleaseDay(QDate(2024, 5, 17)), QDate(2024, 5, 17));
        QCOMPARE(cotReleaseDay(QDate(2024, 5, 18)), QDate(2024, 5, 24));
        // An unreadable release time drops the second half of the subtitle and keeps the report
        // date.
        const CommodityPositioning unparsed = CommodityPositioning::fromJson(
            jsonObject(R"({"report_date": "2024-05-14", "released_at": "later"})"));
        QCOMPARE(cotSubtitle(unparsed), "As of Tue 14 May");
        // Six columns begin at 780 pixels; one less gives three, and 287 gives two.
        QCOMPARE(cotColumns(780), 6);
        QCOMPARE(cotColumns(779), 3);
        QCOMPARE(cotColumns(287), 2);
    }

    void barsStandOnTheZeroLine()
    {
        // Three bars share 90 pixels, so each has a slot of 30 and is 29 wide with a gap of 1.
        // With only positive values zero is the bottom edge, and the largest value fills the
        // height of 96.
        const CotBarsGeometry up = cotBars({5, 5, 5}, 90, 96);
        QCOMPARE(up.zeroY, 96.0);
        QCOMPARE(up.bars[1].rect, QRectF(30, 0, 29, 96));
        // With only negative values zero moves to the top edge and the bars hang down from it.
        const CotBarsGeometry down = cotBars({-5, -5}, 90, 96);
        QCOMPARE(down.zeroY, 0.0);
        QCOMPARE(down.bars[0].rect.height(), 96.0);
        QVERIFY(!down.bars[0].positive);
        // All zeros give no range to scale by; the line then stands in the middle, and the bars
        // have no height.
        const CotBarsGeometry flat = cotBars({0, 0}, 90, 96);
        QCOMPARE(flat.zeroY, 48.0);
        QCOMPARE(flat.bars[0].rect.height(), 0.0);
        // 400 weeks in 100 px: bars overlap rather than vanish.
        QCOMPARE(cotBars(QList<double>(400, 1.0), 100, 96).bars[0].rect.width(), 0.5);
    }

    void seasonalityReadsAndPicksMonths()
    {
        // Month numbers 0 and 13 and the bare 5 are skipped, which leaves January to April.
        const CommoditySeasonality read = CommoditySeasonality::fromJson(jsonObject(R"({
            "available": true, "basis": "", "months": [
              {"month": 1, "label": "Jan", "mean_return_pct": 2, "up_share": 0.65, "years": 10},
              {"month": 0, "label": "Zero"}, 5, {"month": 13},
              {"month": 2, "label": "Feb", "mean_return_pct": 2},
              {"month": 3, "label": "Mar", "mean_return_pct": -1, "median_return_pct": 1.2},
              {"month": 4, "label": "Apr", "mean_return_pct": -1}]})"));
        QCOMPARE(read.months.size(), 4);
        QCOMPARE(read.yearCount, 0);
        // January and February tie at 2, March and April at -1; the earlier month wins both times.
        QCOMPARE(strongestMonth(read.months)->label, "Jan");
        QCOMPARE(weakestMonth(read.months)->label, "Mar");
        // A share of 0.65 over 10 years is 6.5, rounded up to 7.
        QCOMPARE(upCountText(read.months[0]), " · up 7 of 10 years");
        QCOMPARE(monthTooltip(read.months[2]), "Mar: mean " + kMinus + "1.00%, median +1.20%");
        // An empty basis has no first character to raise: the default subtitle.
        QCOMPARE(seasonalitySubtitle(&read), "Front-month continuous price");
        QCOMPARE(seasonalitySubtitle(nullptr), "Front-month continuous price");
        CommoditySeasonality years = read;
        years.basis = QStringLiteral("settle");
        years.firstYear = 2010;
        years.lastYear = 2024;
        QCOMPARE(seasonalitySubtitle(&years), "Settle · 2010\u20132024");
    }

    void seasonalPathsScaleAroundOneHundred()
    {
        // 252 points across 251 pixels are one pixel apart. The current year has 126 points and
        // must share that scale, so its last point lies at 125 instead of being stretched to the
        // edge. All values are above 100, which puts the line for 100 at the bottom.
        const SeasonalPathGeometry paths
            = seasonalPaths(QList<double>(252, 101), QList<double>(126, 102), QSizeF(251, 96));
        QCOMPARE(paths.current.last().x(), 125.0);
        QCOMPARE(paths.gridY, 96.0);
        // Here 100 is the highest value, so its line is at the top.
        QCOMPARE(seasonalPaths({99, 100}, {}, QSizeF(100, 96)).gridY, 0.0);
        QVERIFY(seasonalPaths({}, {}, QSizeF(100, 96)).average.isEmpty());
    }

    void compareMenuHoldsThreeAtMost()
    {
        QMenu menu;
        // Three symbols are already chosen, so the fourth is disabled, and so is one that is
        // chosen already. The entry for clearing exists only while there is something to clear.
        fillCompareMenu(menu, {"SIUSD", "HGUSD", "PLUSD", "ZCUSX"}, {"SIUSD", "HGUSD", "PLUSD"},
            [](const QString &symbol) { return symbol; });
        QVERIFY(!menu.findChild<QAction *>("compare-option-ZCUSX")->isEnabled());
        QVERIFY(!menu.findChild<QAction *>("compare-option-SIUSD")->isEnabled());
        QCOMPARE(menu.findChild<QAction *>("compare-clear")->data().toString(), "clear");
        QMenu fresh;
        fillCompareMenu(fresh, {"SIUSD"}, {}, [](const QString &symbol) { return symbol; });
        QVERIFY(fresh.findChild<QAction *>("compare-option-SIUSD")->isEnabled());
        QVERIFY(!fresh.findChild<QAction *>("compare-clear"));
        QVERIFY(detailGrid(980).wide);
        // Two halves of 486 and a gap of 8 make 980.
        QCOMPARE(detailGrid(980).half, 486);
        QVERIFY(!detailGrid(979).wide);
    }

    void theProbeIsTakenWithinFifteenSeconds_data()
    {
        QTest::addColumn<QString>("stashed");
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<bool>("used");
        // The stash matches after trimming and ignoring case. Its age must be under 15 seconds:
        // 14900 ms passes and 15000 ms does not.
        QTest::newRow("14.9 s, blanks and lower case") << " gcusd" << 14900 << true;
        QTest::newRow("15 s") << "GCUSD" << 15000 << false;
        QTest::newRow("another symbol") << "SIUSD" << 0 << false;
    }
    void theProbeIsTakenWithinFifteenSeconds()
    {
        QFETCH(QString, stashed);
        QFETCH(int, ageMs);
        QFETCH(bool, used);
        ContractFixture f;
        stashCommodityProbe(*f.fixture.api, stashed, stashedGold());
        // The clock has to move between stashing and creating the controller, since this gap is
        // the age that is tested.
        f.fixture.clock.advance(milliseconds(ageMs));
        CommodityDetailController &gold = f.controller("GCUSD");
        ContractFixture::settle(gold);
        QCOMPARE(gold.quote()->name == "Stashed gold", used);
        // A usable probe saves the first request for the quote; otherwise exactly one is sent.
        QCOMPARE(f.fixture.backend.requestCount("/api/v1/commodities/GCUSD"), used ? 0 : 1);
        // The slot is cleared either way.
        QVERIFY(!takeCommodityProbe(*f.fixture.api, stashed));
    }

    void goldShowsItsComplexWithoutMicrosAndItsCards()
    {
        ContractFixture f;
        CommodityDetailController &gold = f.controller("GCUSD");
        ContractFixture::settle(gold);
        QStringList complex;
        const QList<CommodityQuote> set = gold.complexSet().value_or(QList<CommodityQuote> {});
        for (const CommodityQuote &quote : set)
            complex.append(quote.symbol);
        QCOMPARE(complex, (QStringList {"GCUSD", "SIUSD", "HGUSD", "PLUSD"}));
        // The candidates are the complex without the contract itself.
        QCOMPARE(gold.compareCandidates(), (QStringList {"SIUSD", "HGUSD", "PLUSD"}));
        QCOMPARE(gold.cotStatus(), CotStatus::ready);
        QCOMPARE(gold.seasonalityStatus(), SeasonalityStatus::ready);
        QVERIFY(gold.volume());
        // The fourth call changes nothing: three symbols are chosen by then, and ZCUSX is not
        // among the candidates either.
        for (const char *symbol : {"SIUSD", "HGUSD", "PLUSD", "ZCUSX"})
            gold.compare(QString::fromLatin1(symbol));
        QCOMPARE(gold.overlays().compareSymbols, (QStringList {"SIUSD", "HGUSD", "PLUSD"}));
        // An empty symbol clears the whole comparison.
        gold.compare({});
        QVERIFY(gold.overlays().compareSymbols.isEmpty());
    }

    void aContractOutsideTheComplexesPollsWithoutTheSnapshot()
    {
        ContractFixture f;
        CommodityDetailController &coffee = f.controller("KCUSX");
        ContractFixture::settle(coffee);
        QVERIFY(!coffee.complexSet() && !coffee.related());
        QVERIFY(coffee.compareCandidates().isEmpty());
        QVERIFY(!coffee.needsList());
        // Counted after the first load, so that only a board request caused by the poll could
        // change it.
        const int boards = f.fixture.backend.requestCount("/api/v1/commodities");
        // True marks the run as a poll. With the first load that makes two requests for the
        // contract.
        coffee.run(true);
        QTRY_COMPARE(f.fixture.backend.requestCount("/api/v1/commodities/KCUSX"), 2);
        // All answers must be in before the boards are compared, so that a request sent late in
        // the poll would still be noticed.
        QTRY_COMPARE(coffee.inFlight(), 0);
        QCOMPARE(f.fixture.backend.requestCount("/api/v1/commodities"), boards);
    }

    void cardsFollowTheirAnswers()
    {
        ContractFixture f;
        // The fault names the route's pattern and not a symbol's path. Only positioning fails; the
        // quote still loads.
        f.fixture.backend.injectFault(
            "/api/v1/commodities/{symbol}/cot", sample::Fault {.status = 500});
        CommodityDetailController &sugar = f.controller("SBUSX");
        ContractFixture::settle(sugar);
        QCOMPARE(sugar.cotStatus(), CotStatus::unavailable);
        // Sugar has no seasonality status at all, which is different from a card whose data is
        // unavailable.
        QVERIFY(!sugar.seasonalityStatus());
        f.fixture.backend.clearFaults();
        // Reloads the one failed card, without another run of the whole page.
        sugar.loadCot();
        QTRY_COMPARE(sugar.cotStatus(), CotStatus::ready);
        CommodityDetailController &cocoa = f.controller("CCUSD");
        ContractFixture::settle(cocoa);
        QVERIFY(!cocoa.seasonalityStatus());
    }

    void aFirstLoadFailureIsNotFoundOrRetried()
    {
        ContractFixture f;
        CommodityDetailController &unknown = f.controller("XXUSD");
        ContractFixture::settle(unknown);
        QCOMPARE(unknown.errorStatus(), 404);
        f.fixture.backend.injectFault(
            "/api/v1/commodities/{symbol}", sample::Fault {.status = 500});
        CommodityDetailController &failing = f.controller("GCUSD");
        ContractFixture::settle(failing);
        QCOMPARE(failing.errorStatus(), 500);
        // Polls do not retry a page that shows nothing; the user does.
        failing.run(true);
        QCOMPARE(failing.inFlight(), 0);
        f.fixture.backend.clearFaults();
        // Without the argument this is the user's retry, which does load again and clears the
        // error.
        failing.run();
        QTRY_VERIFY(failing.quote());
        QVERIFY(!failing.error());
    }

    void aSlowFavouriteLookupDoesNotUndoAToggle()
    {
        ContractFixture f;
        // The delay keeps the favourites route slow enough for the toggle to be pressed before the
        // first lookup has answered.
        f.fixture.backend.injectFault("/api/v1/favorites",
            sample::Fault {.kind = sample::Fault::Kind::Delay, .delayMs = 400});
        CommodityDetailController &gold = f.controller("GCUSD");
        QVERIFY(gold.signedIn());
        gold.toggleFavorite();
        QVERIFY(gold.favoriteBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!gold.favoriteBusy(), 5000);
        QVERIFY2(gold.favorite(), qPrintable(f.messages.join(u'|')));
        // Longer than the delay of 400 ms, so a late lookup answer has had its chance to overwrite
        // the new state.
        QTest::qWait(600);
        QVERIFY(gold.favorite());
    }

    void thePageLaysItsCardsOutFrom980()
    {
        ContractFixture f;
        // The window is 32 pixels wider than the 980 that the wide layout needs for the cards.
        CommodityDetailScreen &gold = f.screen("GCUSD", 980 + 16 + 16);
        for (const char *key : {"commodity-pinned-header", "commodity-quote-strip",
                 "quote-cell-vs_200", "commodity-chart-card", "chart-ma50", "commodity-range-card",
                 "commodity-complex-card", "commodity-cot-card", "cot-mm-net",
                 "commodity-seasonality-card", "seasonality-month-chart", "related-SIUSD",
                 "related-spread-gold-silver", "commodity-facts-card", "favorite-toggle",
                 "commodity-compare", "commodity-session-dot"})
            QVERIFY2(f.find(key), key);
        // The pointers are kept across the resize below, so the cards have to be moved there and
        // not built anew.
        QWidget *range = f.find("commodity-range-card");
        QWidget *complex = f.find("commodity-complex-card");
        QCOMPARE(range->y(), complex->y());
        QCOMPARE(range->width(), complex->width());
        QVERIFY(range->x() < complex->x());
        // Too narrow for two columns: the complex card must move below the range card, which takes
        // a layout pass to happen.
        f.window->resize(900, 900);
        QTRY_VERIFY(complex->y() > range->y());
        QTest::mouseClick(f.find("related-SIUSD"), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(f.opened, QStringList {"SIUSD"});
        qobject_cast<QAbstractButton *>(f.find("chart-ma50"))->click();
        QVERIFY(gold.controller().overlays().showSma50);
        QVERIFY(f.find("chart-ma50"));
    }

    // Not a check: the gold page's top, its positioning and seasonality, and the compare menu,
    // in both palettes, for the eye.
    void pictures()
    {
        const QString folder = outputPath(QStringLiteral("commodity-contract")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            PictureDisplayMode palette(mode);
            const QString suffix = u'-' + displayModeName(mode) + QStringLiteral(".png");
            ContractFixture f;
            DisplayModeHost host(palette.display, nullptr);
            host.setContent(f.window);
            host.resize(1440, 900);
            host.show();
            f.screen("GCUSD", 1440);
            QTest::qWait(100);
            QVERIFY(host.grab().save(folder + QStringLiteral("gold-top") + suffix));
            auto *scroll = f.window->findChild<QScrollArea *>("commodity-scroll-view");
            // Making the card visible may leave it at the lower edge; setting the scroll bar to
            // its y then brings its top to the top of the view.
            scroll->ensureWidgetVisible(f.find("commodity-cot-card"), 0, 0);
            scroll->verticalScrollBar()->setValue(f.find("commodity-cot-card")->y());
            QTest::qWait(100);
            QVERIFY(host.grab().save(folder + QStringLiteral("gold-positioning") + suffix));
            QMenu *menu = f.page->openCompareMenu();
            QVERIFY(menu);
            QTest::qWait(100);
            QImage shot = host.grab().toImage();
            QPainter painter(&shot);
            // An open menu is a window of its own and is missing from the host's picture, so it is
            // painted in at its screen position, converted to the host's coordinates.
            painter.drawPixmap(host.mapFromGlobal(menu->pos()), menu->grab());
            painter.end();
            QVERIFY(shot.save(folder + QStringLiteral("gold-compare") + suffix));
            // Closed before the host and the fixture are destroyed at the end of the round.
            menu->close();
        }
    }
};

ORVEX_TEST_MAIN(CommodityDetailTest)
#include "tst_commodity_detail.moc"
