/*
 * Checks how key financials and growth metrics are picked out of JSON that may use several names
 * for a figure and may nest it. Both readers try one name in each place before moving on to the
 * next name, and pass over values that cannot be read as numbers. The results are joined into a
 * bar-separated string, in the order noted beside the expected column. A currency of the wrong
 * type raises JsonTypeError, while growth metrics leave wrong types out.
 */
#include "app/models/decimal_text.h"
#include "app/models/key_financials.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

// Takes optionals so that an absent figure shows as a dash and stays distinct from 0.
QString figures(std::initializer_list<std::optional<double>> values)
{
    QStringList texts;
    for (const std::optional<double> &value : values)
        texts.append(value ? shortestNumber(*value) : "-");
    return texts.join(u'|');
}

} // namespace

class KeyFinancialsTest : public QObject {
    Q_OBJECT
private slots:
    void keyFinancials_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("defaultCurrency");
        QTest::addColumn<QString>("financials"); // eps|pe|revenue|assets|debt|cash currency
        QTest::newRow("unusable first key, next key") << R"({"eps": "", "eps_ttm": 3.2})"
                                                      << "USD"
                                                      << "3.2|-|-|-|-|- USD";
        // The order of names outranks the order of places: eps is looked for on top and nested
        // before eps_ttm is tried, so 2.9 beats 3.2.
        QTest::newRow("first key nested beats second key on top")
            << R"({"eps_ttm": 3.2, "key_financials": {"eps": 2.9}})"
            << "USD"
            << "2.9|-|-|-|-|- USD";
        QTest::newRow("top level before nested") << R"({"eps": "1", "key_financials": {"eps": 2}})"
                                                 << "USD"
                                                 << "1|-|-|-|-|- USD";
        // The text n/a is no number, so the search goes on to the nested eps and gives 2 without
        // reaching eps_ttm.
        QTest::newRow("unusable top value, nested value")
            << R"({"eps": "n/a", "key_financials": {"eps": 2, "eps_ttm": 4}})"
            << "USD"
            << "2|-|-|-|-|- USD";
        QTest::newRow("nested list is not searched")
            << R"({"key_financials": [{"eps": 1}], "cash": "5e9"})"
            << "USD"
            << "-|-|-|-|-|5000000000 USD";
        QTest::newRow("later aliases")
            << R"({"price_to_earnings_ratio": "15", "total_revenue": 2024.0, "totalAssets": 7,
                   "key_financials": {"totalDebt": 8, "cash_and_equiv": 9}})"
            << "USD"
            << "-|15|2024|7|8|9 USD";
        // The currency follows another rule: an empty string on top ends the search, so EUR is
        // passed over and the caller's default is used. Null, in the next row, counts as absent
        // and lets the nested value through.
        QTest::newRow("empty currency on top hides the nested one")
            << R"({"currency": "", "key_financials": {"currency": "EUR"}})"
            << "GBP"
            << "-|-|-|-|-|- GBP";
        // The double space is intended: one separates the figures from the currency, and the other
        // belongs to the untrimmed value.
        QTest::newRow("nested currency as sent")
            << R"({"currency": null, "key_financials": {"currency": " eur"}})"
            << "USD"
            << "-|-|-|-|-|-  eur";
        QTest::newRow("default currency") << "{}"
                                          << "CAD"
                                          << "-|-|-|-|-|- CAD";
    }

    void keyFinancials()
    {
        QFETCH(QString, document);
        QFETCH(QString, defaultCurrency);
        QFETCH(QString, financials);
        const StockKeyFinancials read
            = StockKeyFinancials::fromMap(jsonObject(document), defaultCurrency);
        QCOMPARE(figures({read.eps(), read.peRatio(), read.revenue(), read.totalAssets(),
                     read.totalDebt(), read.cashAndEquivalents()})
                + " " + read.currency(),
            financials);
    }

    // Only an absent or empty currency leads to the default; a number or a flag fails, whether it
    // is on top or nested.
    void currencyOfAnotherTypeFails()
    {
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, StockKeyFinancials::fromMap(jsonObject(R"({"currency": 5})")));
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError,
            StockKeyFinancials::fromMap(jsonObject(R"({"key_financials": {"currency": true}})")));
    }

    void growthMetrics_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("metrics"); // revenue|eps|fcf|roce|roe|debtToEquity
        // Growth figures are searched in three places: the top level, growth_metrics and
        // roce_roe_5y_avg.
        QTest::newRow("roe from the third place")
            << R"({"growth_metrics": {"roce": 0.1}, "roce_roe_5y_avg": {"roe": 0.2}})"
            << "-|-|-|0.1|0.2|-";
        // roe_5y_avg is tried before roe, so its nested 0.3 wins over the 0.1 on top.
        QTest::newRow("first key nested beats last key on top")
            << R"({"roe": 0.1, "growth_metrics": {"roe_5y_avg": 0.3}})"
            << "-|-|-|-|0.3|-";
        QTest::newRow("aliases and numeric text")
            << R"({"rev_growth_5y": "0.05", "eps_growth_5y": -0.1, "fcf_growth": 0.2,
                   "roce_roe_5y_avg": {"roc_equity_cagr5": 0.4, "roce_cagr5": 0.5},
                   "debtToEquity": "1.2"})"
            << "0.05|-0.1|0.2|0.5|0.4|1.2";
        // A flag or an object in place of a figure, or a section that is not an object, leaves the
        // figures absent without an exception.
        QTest::newRow("never fails")
            << R"({"revenue_growth": true, "growth_metrics": 5, "roce_roe_5y_avg": [1],
                   "debt_to_equity": {}})"
            << "-|-|-|-|-|-";
    }

    void growthMetrics()
    {
        QFETCH(QString, document);
        QFETCH(QString, metrics);
        const StockGrowthMetrics read = StockGrowthMetrics::fromMap(jsonObject(document));
        QCOMPARE(figures({read.revenueGrowth(), read.epsGrowth(), read.fcfGrowth(), read.roce(),
                     read.roe(), read.debtToEquity()}),
            metrics);
    }
};

ORVEX_TEST_MAIN(KeyFinancialsTest)
#include "tst_key_financials.moc"
