/*
 * Checks how ratio records become table rows and how the ratios card loads, fails and switches
 * year. The row tests feed small JSON records straight to the formatting functions and need no
 * backend. The card tests run against an in-process sample backend, where faults are planted by
 * URL before the request they should hit, and then read the card's controller and its named child
 * widgets. Loading is asynchronous, so a test waits for loading() to turn false before it looks at
 * data, error or selected year.
 */
#include "app/stock/financials/financial_ratios.h"
#include "app/stock/page/stock_card_context.h"
#include "app/ui/styled_text.h"
#include "sample_backend/sample_fundamentals.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

#include <cmath>

using namespace orvex;
using namespace orvex::test;

Q_DECLARE_METATYPE(QList<RatioRow>)

namespace {

// The sample backend's latest fiscal year on its clock's fixed day.
int lastFiscalYear()
{
    // The day is fixed so that expected years stay the same whenever the tests run; it must agree
    // with the day on the sample backend's clock.
    return sample::lastFiscalYear(QDate(2026, 12, 11));
}

FinancialRatiosRecord record(const char *json)
{
    return FinancialRatiosRecord::fromJson(boost::json::parse(json).as_object());
}

// Takes a symbol with an optional query and plants the fault on the matching ratios URL.
// "ORCD?year=2023" becomes "ORCD" and "?year=2023", giving "/api/v1/stock/ORCD/ratios?year=2023";
// a bare "ORCD" leaves the query empty.
void faultRatios(sample::SampleBackend &backend, const QString &symbolAndQuery, sample::Fault fault)
{
    const QString path = symbolAndQuery.section('?', 0, 0);
    const QString query = symbolAndQuery.contains('?') ? "?" + symbolAndQuery.section('?', 1) : "";
    // Both path prefixes get the fault, so a test does not depend on which of the two the client
    // requests.
    for (const QString root : {"/api/v1/stock/", "/api/v1/stocks/"})
        backend.injectFault(root + path + "/ratios" + query, fault);
}

} // namespace

class FinancialRatiosCardTest : public QObject {
    Q_OBJECT
private slots:
    void rows_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("basis");
        // Both averages are present here, so the row proves that the peer average wins over the
        // historical one.
        QTest::newRow("peer average leads the P/E basis") << "Valuation"
                                                          << R"({"price_to_earnings_ratio": 24.31,
                "current_peer_average_price_to_earnings_ratio": 18, "historical_average_price_to_earnings_ratio": 20})"
                                                          << 0 << "P/E Ratio"
                                                          << "24.3x"
                                                          << "Peer avg: 18.0x";
        // Index 6 is the seventh row: the six permanent valuation rows fill 0 to 5, and the peer
        // average is appended behind them.
        QTest::newRow("peer average adds its row after P/FCF")
            << "Valuation"
            << R"({"current_peer_average_price_to_earnings_ratio": 18})" << 6 << "Peer Avg P/E"
            << "18.0x"
            << "Industry benchmark";
        // The ratio itself is missing, so the value is a dash, yet the basis still falls back to
        // the historical average.
        QTest::newRow("historical average without a peer average")
            << "Valuation"
            << R"({"historical_average_price_to_earnings_ratio": 20})" << 0 << "P/E Ratio"
            << "—"
            << "Hist avg: 20.0x";
        // A fraction is scaled by 100 before rounding: 0.4235 becomes 42.35 and is shown as 42.4%.
        QTest::newRow("fraction margin")
            << "Profitability"
            << R"({"gross_profit_margin": 0.4235})" << 0 << "Gross Margin"
            << "42.4%"
            << "Gross profit / Revenue";
        // A margin of 35.2 is taken as a percentage already; scaling it like the fraction above
        // would show 3520%.
        QTest::newRow("margin already in percent")
            << "Profitability"
            << R"({"net_profit_margin": 35.2})" << 2 << "Net Margin"
            << "35.2%"
            << "Net income / Revenue";
        // 12.25 is exact in binary, so this pins a true tie going up to 12.3 and not to the even
        // digit, 12.2.
        QTest::newRow("interest coverage is a multiple")
            << "Liquidity & Solvency"
            << R"({"interest_coverage_ratio": 12.25})" << 5 << "Interest Coverage"
            << "12.3x"
            << "EBIT / Interest expense";
        // The minus sign goes before the dollar sign, and per-share amounts keep two decimals.
        QTest::newRow("negative per share")
            << "Per Share"
            << R"({"free_cash_flow_per_share": -1.5})" << 1 << "FCF / Share"
            << "-$1.50"
            << "Free cash flow per share";
    }
    void rows()
    {
        QFETCH(QString, group);
        QFETCH(QString, json);
        QFETCH(int, index);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, basis);
        const QList<RatioRow> rows = ratios::rows(group, record(json.toUtf8().constData()));
        // Must come before the indexing below: a failed QVERIFY leaves the test, while an index
        // past the end of a QList is undefined.
        QVERIFY(index < rows.size());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(rows[index], (RatioRow {label, value, basis}));
    }

    void anEmptyRecordShowsTheAlwaysRows_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("count");
        QTest::newRow("valuation") << "Valuation" << 6;
        QTest::newRow("profitability") << "Profitability" << 4;
        QTest::newRow("liquidity") << "Liquidity & Solvency" << 6;
        QTest::newRow("per share") << "Per Share" << 3;
    }
    void anEmptyRecordShowsTheAlwaysRows()
    {
        QFETCH(QString, group);
        QFETCH(int, count);
        const QList<RatioRow> rows = ratios::rows(group, record("{}"));
        // Valuation has six rows here and not seven, because the peer average row appears only
        // when the record carries that number.
        QCOMPARE(rows.size(), count);
        for (const RatioRow &row : rows)
            QCOMPARE(row.value, QStringLiteral("—"));
    }

    void slugs()
    {
        QStringList slugs;
        for (const QString &section : ratios::sections())
            slugs.append(ratios::slug(section));
        // The whole list is compared, so the order of the sections is fixed along with their
        // slugs.
        QCOMPARE(slugs,
            (QStringList {"valuation", "profitability", "liquidity-solvency", "per-share", "all"}));
    }

    void aFailureOffersRetryNotAnEmptyCard()
    {
        EndpointFixture fixture;
        // The fault has to be in place before the card exists, since constructing the card already
        // starts the request.
        faultRatios(fixture.backend, "ORCD", sample::Fault {sample::Fault::Kind::Drop});
        FinancialRatiosCard card({.api = *fixture.api}, "ORCD");
        FinancialRatiosController &c = card.controller();
        QTRY_VERIFY(!c.loading());
        QVERIFY(c.error().has_value());
        // A failed load must not look like a company that has no ratios.
        QVERIFY(!card.findChild<QWidget *>("ratios-empty"));
        // Without this the retry would run into the same dropped connection.
        fixture.backend.clearFaults();
        card.findChild<QAbstractButton *>("ratios-retry")->click();
        QTRY_VERIFY(!c.loading());
        QCOMPARE(c.error(), std::nullopt);
        QVERIFY(c.data()->ratios().has_value());
        QCOMPARE(c.selectedYear(), QString::number(lastFiscalYear()));
        QVERIFY(card.findChild<QWidget *>("ratios-row-P/E Ratio"));
    }

    void aCompanyWithoutRatiosShowsTheEmptySentence()
    {
        EndpointFixture fixture;
        FinancialRatiosCard card({.api = *fixture.api}, "RVRS");
        QTRY_VERIFY(!card.controller().loading());
        QCOMPARE(card.controller().error(), std::nullopt);
        auto *empty = card.findChild<StyledText *>("ratios-empty");
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("No financial ratios data available for RVRS."));
        // With no ratios there are no years to choose from, so the selector is absent.
        QVERIFY(!card.findChild<QWidget *>("ratios-year-select"));
    }

    void onlyTheNewestRequestLands()
    {
        EndpointFixture fixture;
        const QString latest = QString::number(lastFiscalYear());
        const QString earlier = QString::number(lastFiscalYear() - 2);
        FinancialRatiosCard card({.api = *fixture.api}, "ORCD");
        FinancialRatiosController &c = card.controller();
        QTRY_VERIFY(!c.loading());
        // The earlier year answers slowly; the year chosen after it must stay.
        faultRatios(fixture.backend, "ORCD?year=" + earlier,
            sample::Fault {sample::Fault::Kind::Delay, 300});
        // The fault names the earlier year in its query, so just that request is held back for 300
        // ms.
        c.chooseYear(earlier);
        // The selected year changes at once, before the answer arrives.
        QCOMPARE(c.selectedYear(), earlier);
        c.chooseYear(latest);
        QTRY_VERIFY(!c.loading());
        QCOMPARE(c.selectedYear(), latest);
        QTest::qWait(500); // the slow answer has come and gone
        QCOMPARE(c.selectedYear(), latest);
        QVERIFY(!c.loading());

        // A new symbol forgets the year and shows nothing of the old company meanwhile.
        c.setSymbol("BLUF");
        // Checked without waiting: setSymbol itself has to start loading and clear the old state.
        QVERIFY(c.loading());
        QCOMPARE(c.data(), std::nullopt);
        QCOMPARE(c.selectedYear(), std::nullopt);
        QTRY_VERIFY(!c.loading());
        QCOMPARE(c.selectedYear(), latest);
    }

    void choosingTheShownYearLoadsNothing()
    {
        EndpointFixture fixture;
        // A bare controller, unlike the card, loads nothing until load() is called.
        FinancialRatiosController c(*fixture.api, "ORCD");
        c.load();
        QTRY_VERIFY(!c.loading());
        const int before = fixture.backend.requestCount("/api/v1/stock/ORCD/ratios");
        // Dereferencing is sound because a finished load has set the year.
        c.chooseYear(*c.selectedYear());
        QVERIFY(!c.loading());
        QCOMPARE(fixture.backend.requestCount("/api/v1/stock/ORCD/ratios"), before);
    }
};

ORVEX_TEST_MAIN(FinancialRatiosCardTest)
#include "tst_financial_ratios_card.moc"
