/*
 * Checks the financial history from raw answer to screen: number formats, period parsing, range
 * cutting, growth rates, then the table, card, controller and chart built on them. An answer
 * passes through keptPeriods(), which sorts and trims the periods, and growthRates() works on that
 * trimmed list, so the chosen range affects both. Controller and card tests use the sample backend
 * and wait for hasAnswer(); the rest call the functions directly. The geometry tests matter to
 * painting and hovering alike, because both must agree on where a period's slot lies.
 */
#include "app/stock/financials/financial_history.h"
#include "app/stock/financials/financial_history_chart.h"
#include "app/stock/financials/financial_history_table.h"
#include "app/stock/page/stock_card_context.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

#include <cmath>

using namespace orvex;
using namespace orvex::test;

namespace {

// Builds the part of an answer that sits under "data" on the wire; the scripted reply in the table
// test shows the full wrapping.
json::Object periodsAnswer(std::initializer_list<json::Object> periods, json::Object cagr = {})
{
    json::Array list;
    for (const json::Object &period : periods)
        list.push_back(period);
    return {{"periods", std::move(list)}, {"cagr", std::move(cagr)}};
}

// Only revenue is set, which leaves every other metric absent. The year-end date gives each period
// a distinct sort position.
json::Object revenueOnly(int year, double revenue)
{
    return {{"date", std::to_string(year) + "-12-31"}, {"label", "FY" + std::to_string(year)},
        {"revenue", revenue}};
}

void dropHistory(sample::SampleBackend &backend, const QString &symbol, sample::Fault fault)
{
    // The section can be reached under two roots, so the fault is placed on both and takes effect
    // whichever one the controller calls. The fault may be a drop or a delay, as the caller
    // chooses.
    for (const QString root : {"/api/v1/stock/", "/api/v1/stocks/"})
        backend.injectFault(root + symbol + "/sections/financials", fault);
}

} // namespace

class FinancialHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void formats_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        using namespace history;
        const double nan = std::nan("");
        QTest::newRow("billions") << formatCurrency(2.345e9) << "$2.3B";
        // Billions are the largest unit, so 1.5e12 is divided by 1e9 and shown as 1500.0.
        QTest::newRow("no trillion step") << formatCurrency(1.5e12) << "$1500.0B";
        // The minus sign goes before the dollar sign, and the unit is picked by magnitude, not by
        // the signed value.
        QTest::newRow("negative millions") << formatCurrency(-4.2e6) << "-$4.2M";
        QTest::newRow("thousands") << formatCurrency(1500) << "$1.5K";
        QTest::newRow("small") << formatCurrency(12.345) << "$12.35";
        QTest::newRow("not a number") << formatCurrency(nan) << "—";
        QTest::newRow("absent") << formatCurrency(std::nullopt) << "—";
        QTest::newRow("percent") << formatPercent(12.34) << "12.3%";
        QTest::newRow("plus") << formatPercent(3.0, true) << "+3.0%";
        // The flag adds a plus only above zero, so an unchanged figure does not read as growth.
        QTest::newRow("no plus on zero") << formatPercent(0.0, true) << "0.0%";
        QTest::newRow("negative with plus flag") << formatPercent(-2.5, true) << "-2.5%";
        QTest::newRow("average") << formatAvg(18.26) << "18.3% (avg)";
        QTest::newRow("average absent") << formatAvg(std::nullopt) << "—";
        QTest::newRow("eps") << formatEps(-1.5) << "-$1.50";
        QTest::newRow("eps infinite") << formatEps(INFINITY) << "—";
    }
    void formats()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void periodsAreParsedWithFallbacks()
    {
        // Numbers may come as text, as free_cash_flow does here. Figures missing from the answer
        // are derived: real free cash flow is 100 - 30 = 70 and net cash is 50 - 80 = -30. With no
        // label, the date takes its place.
        const FinancialPeriod p = FinancialPeriod::fromJson(json::Object {{"date", "2023-12-31"},
            {"free_cash_flow", "100"}, {"stock_based_compensation", 30},
            {"cash_and_cash_equivalents", 50}, {"total_debt", 80}});
        QCOMPARE(p.label, QStringLiteral("2023-12-31"));
        QCOMPARE(p.realFreeCashFlow, 70.0);
        QCOMPARE(p.cash, 50.0);
        QCOMPARE(p.netCash, -30.0);
        QCOMPARE(FinancialPeriod::fromJson(json::Object {}).label, QStringLiteral("—"));
        QCOMPARE(p.getMetric(u"cash_and_st_investments"), 50.0);
        // An absent metric is empty rather than zero, which lets the formatters show a dash
        // instead of a false 0.
        QCOMPARE(p.getMetric(u"gross_margin"), std::nullopt);
    }

    void keptPeriodsAreSortedAndCut()
    {
        // The years are out of order on purpose. Sorting has to come before cutting: 5Y then drops
        // 2018 and keeps 2019 to 2023, oldest first, whereas cutting the list as it arrived would
        // lose 2020 or 2021.
        json::Object answer
            = periodsAnswer({revenueOnly(2020, 1), revenueOnly(2018, 1), revenueOnly(2023, 1),
                revenueOnly(2019, 1), revenueOnly(2022, 1), revenueOnly(2021, 1)});
        const QList<FinancialPeriod> five = history::keptPeriods(answer, "5Y");
        QCOMPARE(five.size(), 5);
        QCOMPARE(five.first().label, QStringLiteral("FY2019"));
        QCOMPARE(five.last().label, QStringLiteral("FY2023"));
        QCOMPARE(history::keptPeriods(answer, "ALL").size(), 6);
        // A "periods" value that is not an array gives an empty list, not an error.
        QVERIFY(history::keptPeriods(json::Object {{"periods", 3}}, "5Y").isEmpty());
    }

    void growth_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QList<double>>("revenues");
        // The cell holds JSON text, so a quoted entry such as "\"4\"" reaches the code as a string
        // and 7.5 as a number.
        QTest::addColumn<QString>("serverRevenue"); // "" for none
        QTest::addColumn<QString>("expected");
        // Five periods span four years, so the rate is the fourth root of 200 / 100, about 1.189,
        // less 1.
        QTest::newRow("doubling over four years")
            << "5Y" << QList<double> {100, 120, 140, 170, 200} << ""
            << "+18.9%";
        QTest::newRow("one period") << "5Y" << QList<double> {100} << ""
                                    << "—";
        // A compound rate needs positive values at both ends. This row and the next give a dash
        // rather than a meaningless percentage.
        QTest::newRow("negative start") << "5Y" << QList<double> {-100, 50, 200} << ""
                                        << "—";
        QTest::newRow("zero end") << "5Y" << QList<double> {100, 50, 0} << ""
                                  << "—";
        // From the periods alone the rate would be 100%; the server's figure replaces it.
        QTest::newRow("server wins") << "5Y" << QList<double> {100, 200} << "7.5"
                                     << "+7.5%";
        QTest::newRow("server text number wins") << "5Y" << QList<double> {100, 200} << "\"4\""
                                                 << "+4.0%";
        // Text that is no number counts as no server figure, so the rate is worked out from 100 to
        // 200 over one year.
        QTest::newRow("server non-number ignored") << "5Y" << QList<double> {100, 200} << "\"n/a\""
                                                   << "+100.0%";
        // Eight quarters have seven steps, or 1.75 years, and 2 to the power 1 / 1.75 is about
        // 1.486. Dividing the eight periods by 4 instead would give 41.4%. The zeros between do
        // not matter, as only the first and last values count.
        QTest::newRow("quarters count as years / 4")
            << "8Q" << QList<double> {100, 0, 0, 0, 0, 0, 0, 200} << ""
            << "+48.6%";
    }
    void growth()
    {
        QFETCH(QString, range);
        QFETCH(QList<double>, revenues);
        QFETCH(QString, serverRevenue);
        QFETCH(QString, expected);
        json::Array list;
        // The periods are dated one year apart even for the 8Q row. That works because elapsed
        // time comes from the number of periods and the range, not from the dates.
        for (int i = 0; i < revenues.size(); ++i)
            list.push_back(revenueOnly(2015 + i, revenues[i]));
        json::Object cagr;
        if (!serverRevenue.isEmpty())
            cagr["revenue"] = boost::json::parse(serverRevenue.toStdString());
        const json::Object answer {{"periods", list}, {"cagr", cagr}};
        const auto periods = history::keptPeriods(answer, range);
        const auto rates = history::growthRates(answer, periods, range);
        // A rate that cannot be computed has no entry in the map, and the lookup below turns that
        // into the dash.
        const auto found = rates.constFind("revenue");
        QCOMPARE(history::formatPercent(
                     found == rates.cend() ? std::nullopt : std::optional<double>(*found), true),
            expected);
    }

    void returnsAreAveragedNotCompounded()
    {
        // Only periods that hold the value enter the average: roe is (10 + 20) / 2 with 2024 left
        // out, and roce is 5 / 1. Counting gaps as zero would pull both down.
        const json::Object answer = periodsAnswer({{{"date", "2022"}, {"roe", 10}},
            {{"date", "2023"}, {"roe", "20"}, {"roce", 5}}, {{"date", "2024"}}});
        const auto periods = history::keptPeriods(answer, "5Y");
        const auto rates = history::growthRates(answer, periods, "5Y");
        QCOMPARE(rates.value("roe"), 15.0);
        QCOMPARE(rates.value("roce"), 5.0);
    }

    void subtitles_data()
    {
        QTest::addColumn<QString>("range");
        // A negative count stands for the empty optional handed to subtitle(), which then leaves
        // out the range as well.
        QTest::addColumn<int>("count"); // -1: no answer yet
        QTest::addColumn<QString>("expected");
        QTest::newRow("annual") << "5Y" << 5 << "5Y Annual • SEC As-Reported";
        QTest::newRow("all") << "ALL" << 14 << "All Years (14Y) • SEC As-Reported";
        QTest::newRow("quarters") << "8Q" << 8 << "8 Quarters • SEC As-Reported";
        QTest::newRow("loading claims no years") << "10Y" << -1 << "SEC As-Reported";
    }
    void subtitles()
    {
        QFETCH(QString, range);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(
            history::subtitle(range, count < 0 ? std::nullopt : std::optional<qsizetype>(count)),
            expected);
    }

    void tableRowsShowSignsOnce()
    {
        EndpointFixture fixture(false);
        fixture.script(sample::SampleBackend::Method::Get,
            "/api/v1/stock/{symbol}/sections/financials",
            {R"({"data": {"periods": [{"date": "2024", "label": "FY2024",
                "stock_based_compensation": -2500000, "net_cash": -10}], "cagr": {}}})"});
        FinancialHistoryController history(*fixture.api, "ORCD");
        history.fetch();
        QTRY_VERIFY(history.hasAnswer());
        FinancialHistoryTable table(history);
        // Column 0 holds the row's name and column 1 the first period. The row numbers are
        // positions in the table, so inserting a row above shifts them. The amount was already
        // negative in the answer and must show one minus sign, not two.
        QCOMPARE(table.rowTexts(12).at(1), QStringLiteral("-$2.5M"));
        QCOMPARE(table.rowTexts(19).at(1), QStringLiteral("-$10.00"));
        QCOMPARE(table.rowTexts(2).at(1), QStringLiteral("—"));
        // One period allows no growth rate, so the last column shows a dash.
        QCOMPARE(table.rowTexts(21).last(), QStringLiteral("—"));
    }

    void aFailureOffersRetryAndIsNotHeld()
    {
        EndpointFixture fixture;
        // The fault must be in place before the card is built, because the card starts fetching on
        // its own.
        dropHistory(fixture.backend, "ALPN", sample::Fault {sample::Fault::Kind::Drop});
        FinancialHistoryCard card({.api = *fixture.api}, "ALPN");
        FinancialHistoryController &history = card.controller();
        QTRY_VERIFY(history.error().has_value());
        QVERIFY(!history.hasAnswer());
        QVERIFY(!card.findChild<QWidget *>("fin-history-table"));
        auto *retry = card.findChild<QAbstractButton *>("fin-history-retry");
        // Stops the test here if the button is absent, since the pointer is used below.
        QVERIFY(retry);
        // Without this the retry would meet the same dropped connection again.
        fixture.backend.clearFaults();
        retry->click();
        QTRY_VERIFY(history.hasAnswer());
        QCOMPARE(history.error(), std::nullopt);
        QCOMPARE(history.periods().size(), 5);
        QVERIFY(card.findChild<QWidget *>("fin-history-table"));
    }

    void anEarlierSymbolsAnswerIsDropped()
    {
        EndpointFixture fixture;
        // The delay keeps the ALPN request open while the symbol changes, so its answer comes in
        // after the newer one.
        dropHistory(fixture.backend, "ALPN", sample::Fault {sample::Fault::Kind::Delay, 300});
        FinancialHistoryController history(*fixture.api, "ALPN");
        history.fetch();
        QVERIFY(history.loading());
        history.setSymbol("BLUF");
        QTRY_VERIFY(history.hasAnswer());
        // A second controller that never knew the first symbol supplies the expected revenue, so
        // no sample figure is written into the test.
        FinancialHistoryController fresh(*fixture.api, "BLUF");
        fresh.fetch();
        QTRY_VERIFY(fresh.hasAnswer());
        const auto revenue
            = [](const FinancialHistoryController &c) { return c.periods().last().revenue; };
        QCOMPARE(revenue(history), revenue(fresh));
        QTest::qWait(500); // the delayed answer for the first symbol has come and gone
        // The same comparison as before the wait: a late ALPN answer that was accepted would have
        // replaced the BLUF periods by now.
        QCOMPARE(revenue(history), revenue(fresh));
        QVERIFY(!history.loading());
    }

    void aCompanyWithoutHistoryShowsTheEmptySentences()
    {
        EndpointFixture fixture;
        FinancialHistoryCard card({.api = *fixture.api}, "IRNW");
        // An answer without periods still counts as an answer, so the card leaves its loading
        // state and shows a sentence.
        QTRY_VERIFY(card.controller().hasAnswer());
        // Searches the labels anew on each call, so the second check sees what the card holds
        // after it was flipped.
        const auto shows = [&](const QString &text) {
            for (const StyledText *label : card.findChildren<StyledText *>()) {
                if (label->text() == text)
                    return true;
            }
            return false;
        };
        QVERIFY(shows("No financial history data available for this range."));
        card.controller().toggleFlipped();
        QVERIFY(shows("No chart data available for this range."));
    }

    void choicesAreRemembered()
    {
        EndpointFixture fixture;
        // The memory's callbacks refer to these three variables. They are declared before the card
        // so that they outlive it.
        QString range = "10Y";
        QString style = "lines";
        bool flipped = false;
        FinancialHistoryMemory memory {[&] { return range; }, [&](const QString &r) { range = r; },
            [&] { return style; }, [&](const QString &s) { style = s; }, [&] { return flipped; },
            [&](bool f) { flipped = f; }};
        FinancialHistoryCard card({.api = *fixture.api, .financialHistory = memory}, "ORCD");
        FinancialHistoryController &history = card.controller();
        // The stored range is taken over at construction, before any answer has arrived.
        QCOMPARE(history.range(), QStringLiteral("10Y"));
        QTRY_VERIFY(history.hasAnswer());
        card.findChild<QAbstractButton *>("fin-range-8Q")->click();
        QCOMPARE(range, QStringLiteral("8Q"));
        // The click stores the new range at once, but the eight quarters need another request,
        // hence the wait.
        QTRY_COMPARE(history.periods().size(), 8);
        card.findChild<QAbstractButton *>("fin-history-flip-btn")->click();
        QVERIFY(flipped);
        QVERIFY(card.chart());
        card.findChild<QAbstractButton *>("fin-style-bars")->click();
        QCOMPARE(style, QStringLiteral("bars"));
        // An unknown stored range falls back to the default.
        range = "3Y";
        QCOMPARE(
            FinancialHistoryController(*fixture.api, "ORCD", memory).range(), QStringLiteral("5Y"));
    }

    void theLastShownSeriesStays()
    {
        EndpointFixture fixture;
        FinancialHistoryController history(*fixture.api, "ORCD");
        // Each toggle hides one series until only book_value is left; the toggle that would hide
        // that one too is refused, so the chart never becomes empty.
        for (const QString &key : FinancialHistoryController::kSeries)
            history.toggleSeries(key);
        QCOMPARE(history.visibleSeries(), QStringList {"book_value"});
        history.toggleSeries("revenue");
        // revenue was switched on last but is listed first: the order is fixed and does not follow
        // the clicks.
        QCOMPARE(history.visibleSeries(), (QStringList {"revenue", "book_value"}));
    }

    void hoverAndPaintShareOneSlot_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("index"); // -1: none
        // 1080 wide, 10 periods: slots of 100 from x = 60.
        QTest::newRow("first slot") << 1080 << 10 << 60.0 << 0;
        QTest::newRow("last pixel of a slot") << 1080 << 10 << 159.9 << 0;
        QTest::newRow("next slot") << 1080 << 10 << 160.0 << 1;
        QTest::newRow("last slot, drawn from 960") << 1080 << 10 << 965.0 << 9;
        // (1075 - 60) / 100 would give slot 10, one past the end, so it is held at 9. Left of the
        // plot there is no such clamping and no slot is found.
        QTest::newRow("right margin clamps") << 1080 << 10 << 1075.0 << 9;
        QTest::newRow("left of the plot") << 1080 << 10 << 59.0 << -1;
        QTest::newRow("single period") << 500 << 1 << 400.0 << 0;
    }
    void hoverAndPaintShareOneSlot()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(double, x);
        QFETCH(int, index);
        const VisualizerGeometry g {width, 410, count};
        const auto found = g.indexAt(x);
        QCOMPARE(found.value_or(-1), index);
        // The slot found must contain x. The last one is excused from the right-hand bound,
        // because positions in the right margin are assigned to it.
        if (found)
            QVERIFY(x >= g.slotLeft(*found)
                && (x < g.slotLeft(*found) + g.slot() || *found == count - 1));
    }

    void tooltipFlipsAtTheRightEdge()
    {
        const VisualizerGeometry g {1080, 410, 10};
        // Slot 0 ends at 160 and the tooltip starts 8 further on. Beside slot 9 it would reach
        // 1060 + 8 + 170 = 1238, past the width of 1080, so it moves to the left: 960 - 8 - 170.
        QCOMPARE(g.tooltipLeft(0, 170), 168.0);
        QCOMPARE(g.tooltipLeft(9, 170), 960.0 - 178);
        // Neither side has room in a chart 200 wide, as the left position would be 60 - 178 =
        // -118, so the tooltip is held at 8.
        QCOMPARE(VisualizerGeometry({200, 410, 1}).tooltipLeft(0, 170), 8.0);
    }

    void hoverDoesNotRepaintTheSeries()
    {
        FinancialHistoryChart chart;
        chart.resize(800, FinancialHistoryChart::kHeight);
        chart.setData(history::keptPeriods(
                          periodsAnswer({revenueOnly(2022, 5e9), revenueOnly(2023, 6e9)}), "5Y"),
            "bars", FinancialHistoryController::kSeries);
        // grab() paints the widget at once without showing it, so the paint count can be read
        // directly afterwards.
        chart.grab();
        QCOMPARE(chart.basePaints(), 1);
        // The events are sent straight to the chart, so the test does not depend on a real
        // pointer. At 800 wide the second of two slots covers x = 500.
        QMouseEvent move(QEvent::MouseMove, QPointF(500, 100), QPointF(500, 100), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        QCOMPARE(chart.hoverIndex(), 1);
        QVERIFY(chart.tooltip());
        chart.grab();
        // The hover did change the picture, yet the count stays at 1: the series are drawn once
        // and reused, and only the overlay is painted again.
        QCOMPARE(chart.basePaints(), 1);
        // Leaving must clear both the index and the tooltip, or the last hovered period would stay
        // marked.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&chart, &leave);
        QCOMPARE(chart.hoverIndex(), std::nullopt);
        QVERIFY(!chart.tooltip());
    }
};

ORVEX_TEST_MAIN(FinancialHistoryTest)
#include "tst_financial_history.moc"
