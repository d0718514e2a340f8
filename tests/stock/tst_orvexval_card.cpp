/*
 * Checks the OrvexVal text, range and slider helpers with tables, then the controller and the card
 * against a fixture backend. The controller fetches a valuation, sends committed slider values
 * back as query parameters of the same route, and can run an AI check that starts a job and polls
 * it. Requests and answers move only while the event loop runs, so the tests alternate calls with
 * timed waits. Polling also depends on the fixture's clock, which the tests advance by hand.
 */
#include "app/stock/page/stock_card_context.h"
#include "app/stock/scores/orvexval.h"
#include "app/stock/scores/orvexval_format.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;
using namespace orvex::test;

namespace {

// The {symbol} and {job} parts stay as they are: the backend is asked about requests by route
// template, not by a filled-in path.
const QString valuationPath = QStringLiteral("/api/v1/stock/{symbol}/valuation");
const QString aiStartPath = QStringLiteral("/api/v1/stock/{symbol}/orvexval/ai-check");
const QString aiPollPath = QStringLiteral("/api/v1/stock/{symbol}/orvexval/ai-check/{job}");

using Opt = std::optional<double>;

} // namespace

class OrvexValCardTest : public QObject {
    Q_OBJECT
private slots:
    void percentTexts_data()
    {
        QTest::addColumn<Opt>("value");
        QTest::addColumn<QString>("pct");
        QTest::addColumn<QString>("signedPct");
        QTest::newRow("missing") << Opt() << "—"
                                 << "—";
        // Values are fractions: 0.1234 times 100 is 12.34, shown with one decimal as 12.3%.
        QTest::newRow("positive") << Opt(0.1234) << "12.3%"
                                  << "+12.3%";
        QTest::newRow("zero has no sign") << Opt(0.0) << "0.0%"
                                          << "0.0%";
        // signedPct adds only a plus; the minus already comes with the number.
        QTest::newRow("negative keeps one minus") << Opt(-0.05) << "-5.0%"
                                                  << "-5.0%";
    }
    void percentTexts()
    {
        QFETCH(Opt, value);
        QFETCH(QString, pct);
        QCOMPARE(orvexval::pct(value), pct);
        QFETCH(QString, signedPct);
        QCOMPARE(orvexval::signedPct(value), signedPct);
    }

    void scenarioTexts_data()
    {
        QTest::addColumn<Opt>("value");
        QTest::addColumn<Opt>("price");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        // The text is the value's distance from the price: 120 / 100 - 1 = 0.20. The tone is
        // carried as an int, which Qt Test can store and print as it stands.
        QTest::newRow("above price")
            << Opt(120) << Opt(100) << "+20.0%" << int(orvexval::Tone::positive);
        // Equality counts as positive, although the text has no plus sign.
        QTest::newRow("at price") << Opt(100) << Opt(100) << "0.0%"
                                  << int(orvexval::Tone::positive);
        QTest::newRow("below price")
            << Opt(90) << Opt(100) << "-10.0%" << int(orvexval::Tone::negative);
        // Text and tone part ways here. There is no ratio to a price of zero, so the text is the
        // placeholder, but both figures are present and 90 is not below 0, so the tone stays
        // positive.
        QTest::newRow("price zero") << Opt(90) << Opt(0) << "—" << int(orvexval::Tone::positive);
        QTest::newRow("no price") << Opt(90) << Opt() << "—" << int(orvexval::Tone::muted);
        QTest::newRow("no value") << Opt() << Opt(100) << "—" << int(orvexval::Tone::muted);
    }
    void scenarioTexts()
    {
        QFETCH(Opt, value);
        QFETCH(Opt, price);
        QFETCH(QString, text);
        QCOMPARE(orvexval::vsPrice(value, price), text);
        QFETCH(int, tone);
        QCOMPARE(int(orvexval::vsTone(value, price)), tone);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("underscores") << "revenue_growth"
                                     << "Revenue Growth";
        // Spaces and underscores both separate words, and capitals after the first letter survive.
        QTest::newRow("empty words dropped, rest kept") << "  fair__valUE "
                                                        << "Fair ValUE";
        QTest::newRow("empty") << ""
                               << "";
    }
    void titles()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(orvexval::titled(text), title);
    }

    void rangeBar_data()
    {
        QTest::addColumn<Opt>("bear");
        QTest::addColumn<Opt>("bull");
        QTest::addColumn<Opt>("price");
        QTest::addColumn<bool>("drawn");
        // For the inside row, (100 - 80) / (120 - 80) of 200 pixels is 100, and one pixel less
        // gives 99.
        QTest::addColumn<double>("priceTick");
        QTest::addColumn<QString>("legend");
        // Bar 200 wide: the tick's left edge sits one pixel before the price, inside the bar.
        QTest::newRow("inside") << Opt(80) << Opt(120) << Opt(100) << true << 99.0
                                << "Price $100.00";
        // The price would fall at -100 on the bar, so the tick is held at the left end and the
        // legend says which side it left.
        QTest::newRow("below bear")
            << Opt(80) << Opt(120) << Opt(60) << true << 0.0 << "Price $60.00 · below Bear";
        // The price would fall at 300; the tick stops at 198, which leaves two pixels of the 200
        // for it.
        QTest::newRow("above bull")
            << Opt(80) << Opt(120) << Opt(140) << true << 198.0 << "Price $140.00 · above Bull";
        // With no span between bear and bull a price has no position, so there is no bar at all.
        QTest::newRow("bull equals bear") << Opt(80) << Opt(80) << Opt(100) << false << 0.0 << "";
        QTest::newRow("no bull") << Opt(80) << Opt() << Opt(100) << false << 0.0 << "";
    }
    void rangeBar()
    {
        QFETCH(Opt, bear);
        QFETCH(Opt, bull);
        QFETCH(Opt, price);
        const auto bar = orvexval::RangeBar::of(bear, bull, price);
        QFETCH(bool, drawn);
        QCOMPARE(bar.has_value(), drawn);
        // Rows without a bar end here; their tick and legend columns are mere fillers.
        if (!bar)
            return;
        QFETCH(double, priceTick);
        QCOMPARE(bar->tickLeft(*price, 200), priceTick);
        QFETCH(QString, legend);
        // The price comes first here, but last in RangeBar::of.
        QCOMPARE(orvexval::priceLegend(*price, *bear, *bull), legend);
    }

    void sliderDivisions_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("divisions");
        // A step of zero means a continuous slider, which has no division count; the test reads
        // the empty result as -1.
        QTest::newRow("continuous") << 0.0 << 1.0 << 0.0 << -1;
        // 1 / 5 is less than one division, and the result is raised to 1.
        QTest::newRow("step beyond range") << 0.0 << 1.0 << 5.0 << 1;
        // 5000 steps would fit, but the count stops at 1000.
        QTest::newRow("capped") << 0.0 << 5000.0 << 1.0 << 1000;
        // 0.10 / 0.0025 is 40, but in doubles the quotient can land just below it, where plain
        // truncation would give 39.
        QTest::newRow("ordinary") << 0.05 << 0.15 << 0.0025 << 40;
    }
    void sliderDivisions()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        const OrvexValControl control {.key = "k", .min = min, .max = max, .step = step};
        QFETCH(int, divisions);
        QCOMPARE(orvexval::sliderDivisions(control).value_or(-1), divisions);
    }

    void symbolChangeDropsTheEarlierAnswer()
    {
        EndpointFixture f;
        // Declared before the card because the callback captures it by reference and the card must
        // be destroyed first.
        QList<QString> loaded;
        OrvexValCard card(
            {.api = *f.api,
                .onValuation = [&](const OrvexValData &data) { loaded.append(data.symbol); }},
            "ORCD");
        OrvexValController &c = card.controller();
        // Called before any event loop has run, so the load for ORCD cannot have finished.
        c.setSymbol("alpn");
        QTRY_VERIFY(!c.loading());
        QCOMPARE(c.data()->symbol, "ALPN");
        // Gives a late ORCD answer the chance to reach the callback, which would add a second
        // entry to the list.
        QTest::qWait(50);
        QCOMPARE(loaded, QList<QString> {"ALPN"});
        QVERIFY(card.findChild<QWidget *>("orvexval-scenario-range"));
        QVERIFY(card.findChild<QWidget *>("orvexval-expectations"));
    }

    void unavailableAndFailedLoads()
    {
        EndpointFixture f;
        const auto &companies = sample::SampleUniverse::instance().companies();
        // Relies on the order of the sample companies: the last but one has to be a company
        // without a valuation.
        OrvexValCard unvalued({.api = *f.api}, companies[companies.size() - 2].symbol);
        QTRY_VERIFY(!unvalued.controller().loading());
        QVERIFY(unvalued.findChild<QWidget *>("orvexval-unavailable"));
        QVERIFY(unvalued.findChild<QWidget *>("orvexval-retry"));

        EndpointFixture scripted(false);
        scripted.script(sample::SampleBackend::Method::Get, valuationPath, {"503"});
        OrvexValCard failing({.api = *scripted.api}, "ORCD");
        QTRY_VERIFY(!failing.controller().loading());
        // A failed load leaves an error and no data, unlike the case above, where the card shows
        // its unavailable body.
        QVERIFY(failing.controller().error().has_value());
        QVERIFY(!failing.controller().data());
        QVERIFY(failing.findChild<QWidget *>("orvexval-error"));
    }

    // One release is one request; a failing answer keeps the committed value for the next try.
    void releasingASliderSendsOneRequest()
    {
        EndpointFixture f;
        OrvexValController c(*f.api, "ORCD");
        // A controller on its own is told to fetch; the card tests above never make this call.
        c.fetch();
        QTRY_VERIFY(c.data().has_value());
        // The first load has already been counted, so later counts are taken relative to it.
        const int before = f.backend.requestCount(valuationPath);
        // A copy, because the answer to the commit may replace the data it was taken from.
        const OrvexValControl control = c.data()->controls.first();
        // Dragging moves only the local slider value, and the later drag wins: max, then min,
        // leaves min.
        c.drag(control.key, control.max);
        c.drag(control.key, control.min);
        QCOMPARE(f.backend.requestCount(valuationPath), before);
        QCOMPARE(c.sliderValue(control), control.min);
        c.commit(control.key, control.min);
        // Recalculating after a commit is not reported as loading, unlike a first load.
        QVERIFY(!c.loading());
        QTRY_COMPARE(f.backend.requestCount(valuationPath), before + 1);
        QTRY_VERIFY(f.lastTo(valuationPath).query.contains(control.key + "="));
        QCOMPARE(c.sliderValue(control), control.min);
        QVERIFY(c.overrides().find(control.key));
    }

    void aiCheckRunsOnceAndAppliesOnlyControlledKeys()
    {
        EndpointFixture f;
        OrvexValController c(*f.api, "ORCD");
        c.fetch();
        QTRY_VERIFY(c.data().has_value());
        c.runAiCheck();
        // A second call while a check is running must be ignored; the single start request counted
        // below shows that it was.
        c.runAiCheck();
        QVERIFY(c.aiRunning());
        // The check polls every 2 s until its job is done.
        // Moves on at most 120 s of the 180 s it may take, waiting for each answer on the way.
        for (int wait = 0; wait < 60 && c.aiRunning(); ++wait) {
            // Moves the fixture's clock by one poll interval; the short real wait after it lets
            // the request and its answer pass through the event loop.
            f.clock.advance(std::chrono::seconds(2));
            QTest::qWait(50);
        }
        QTRY_VERIFY(!c.aiRunning());
        QCOMPARE(f.backend.requestCount(aiStartPath), 1);
        QVERIFY(c.aiCheck().has_value());
        // The suggestion must really contain tax_rate, or its absence from the query below would
        // prove nothing.
        QVERIFY(c.aiCheck()->suggestedOverrides.find("tax_rate"));
        // Only suggestions whose key has a slider are applied: revenue_growth goes out with the
        // next valuation request, while tax_rate reaches neither the query nor the overrides.
        c.applyAiSliders();
        QTRY_VERIFY(f.lastTo(valuationPath).query.contains("revenue_growth="));
        QVERIFY(!f.lastTo(valuationPath).query.contains("tax_rate"));
        QVERIFY(!c.overrides().find("tax_rate"));
    }

    void symbolChangeAbandonsARunningCheck()
    {
        EndpointFixture f;
        OrvexValController c(*f.api, "ORCD");
        c.fetch();
        QTRY_VERIFY(c.data().has_value());
        c.runAiCheck();
        // The check must have reached the backend before the symbol changes, so that a running job
        // is abandoned and not one still waiting to start.
        QTRY_COMPARE(f.backend.requestCount(aiStartPath), 1);
        c.setSymbol("ALPN");
        // Holds at once, before the event loop has run again.
        QVERIFY(!c.aiRunning());
        QTest::qWait(20);
        // One full poll interval, so a poll that was still scheduled would go out now.
        f.clock.advance(std::chrono::seconds(2));
        QTest::qWait(100);
        // The wait ended in the cancellation test: no poll went out and nothing is shown.
        QCOMPARE(f.backend.requestCount(aiPollPath), 0);
        // Abandoning a check is neither a result nor a failure, so both stay empty.
        QVERIFY(!c.aiCheck());
        QVERIFY(!c.aiError());
    }
};

ORVEX_TEST_MAIN(OrvexValCardTest)
#include "tst_orvexval_card.moc"
