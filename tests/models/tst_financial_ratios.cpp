/*
 * Checks how a financial ratios answer is read: the available years, the selected year and the
 * optional ratios record. Each row's JSON goes through FinancialRatiosData::fromJson, and the
 * result is folded into two short strings that are compared with the row. Figures or a ratios
 * section that cannot be used come out as absent, while a wrong type in symbol, status or
 * available_years raises JsonTypeError.
 */
#include "app/models/decimal_text.h"
#include "app/models/financial_ratios.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

class FinancialRatiosTest : public QObject {
    Q_OBJECT
private slots:
    void ratiosAnswer_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("years"); // available years, then the selected one
        QTest::addColumn<QString>("ratios"); // currency and a figure of each group, or "-"
        QTest::newRow("integer years")
            << R"({"symbol": "A", "status": "ok", "available_years": [2022, 2023, 2024],
                   "selected_year": 2024, "ratios": {}})"
            << "2022,2023,2024 2024"
            << "USD -|-|-|-";
        // Years are kept as text in the form they were sent, so 2023.0 keeps its fraction and does
        // not equal a year written as 2023.
        QTest::newRow("floating and text years, null skipped")
            << R"({"available_years": [2023.0, "2024", null], "selected_year": 2024.0})"
            << "2023.0,2024 2024.0"
            << "-";
        // The leading space is what an empty year list leaves before the separator; the dash after
        // it stands for no selected year.
        QTest::newRow("ratios not an object") << R"({"ratios": [{"current_ratio": 1}]})"
                                              << " -"
                                              << "-";
        QTest::newRow("figures")
            << R"({"ratios": {"reported_currency": "EUR", "price_to_book_ratio": "1.5",
                              "net_profit_margin": 0.25, "interest_coverage_ratio": null,
                              "operating_cash_flow_per_share": 2024.0, "solvency_ratio": 3}})"
            << " -"
            << "EUR 1.5|0.25|-|2024";
        // A numeric currency is turned into text instead of failing; without any currency the
        // record reports USD, as in the first row.
        QTest::newRow("currency in text form")
            << R"({"ratios": {"reported_currency": 5, "price_to_book_ratio": "n/a"}})"
            << " -"
            << "5 -|-|-|-";
    }

    void ratiosAnswer()
    {
        QFETCH(QString, document);
        QFETCH(QString, years);
        QFETCH(QString, ratios);
        const FinancialRatiosData data = FinancialRatiosData::fromJson(jsonObject(document));
        QCOMPARE(data.availableYears().join(u',') + " " + data.selectedYear().value_or("-"), years);
        // An absent figure becomes a dash, so it cannot be mistaken for zero. shortestNumber drops
        // an empty fraction, so 2024.0 reads 2024.
        const auto figure = [](std::optional<double> v) { return v ? shortestNumber(*v) : "-"; };
        QString read = "-";
        if (const std::optional<FinancialRatiosRecord> &r = data.ratios()) {
            read = r->reportedCurrency() + " "
                + QStringList {figure(r->priceToBookRatio()), figure(r->netProfitMargin()),
                    figure(r->interestCoverageRatio()), figure(r->operatingCashFlowPerShare())}
                      .join(u'|');
        }
        QCOMPARE(read, ratios);
    }

    void wrongTypesFailTheReading_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("years text") << R"({"available_years": "2024"})";
        QTest::newRow("symbol number") << R"({"symbol": 1})";
        QTest::newRow("status flag") << R"({"status": true})";
    }

    void wrongTypesFailTheReading()
    {
        QFETCH(QString, document);
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, FinancialRatiosData::fromJson(jsonObject(document)));
    }
};

ORVEX_TEST_MAIN(FinancialRatiosTest)
#include "tst_financial_ratios.moc"
