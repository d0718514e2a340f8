/*
 * Turns raw statement periods into the text of a financials table and checks each stage: picking a
 * row's value, finding the same period a year earlier, working out the change and formatting it.
 * The tests with a `_data` partner run once for each of its rows and fetch the columns by name.
 * Periods travel as pointers into a parsed JSON array, so a test must keep that array in a local
 * for as long as it reads. A value that can't be read is an empty optional on the whole way and
 * ends as a dash.
 */
#include "app/stock/financials/statement_rows.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace orvex;

namespace {

using Value = std::optional<double>;

// Returns the object by value, so it outlives the temporary that `parse` makes. The text must hold
// a JSON object, not an array.
boost::json::object parsed(const char *text)
{
    return boost::json::parse(text).as_object();
}

// Period records from a JSON array of objects; `keep` holds them while the test reads them.
StatementPeriods periodsOf(const boost::json::array &keep)
{
    StatementPeriods periods;
    // `entry` must stay a reference: a copy would live for one turn of the loop and leave a
    // dangling address in the list.
    for (const auto &entry : keep)
        periods.push_back(&entry.as_object());
    return periods;
}

const double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

// QTest stores table cells by meta type, so both types are declared before `addColumn` and
// `QFETCH` use them.
Q_DECLARE_METATYPE(ScaleValue)
Q_DECLARE_METATYPE(ValueFormatType)

class StatementRowsTest : public QObject {
    Q_OBJECT
private slots:
    void cellTexts_data()
    {
        QTest::addColumn<ValueFormatType>("format");
        QTest::addColumn<Value>("value");
        QTest::addColumn<ScaleValue>("scale");
        QTest::addColumn<QString>("text");
        const auto money = ValueFormatType::currency;
        const auto shares = ValueFormatType::shares;
        const auto eps = ValueFormatType::eps;
        // 394328000000 / 1e6 = 394328, shown with one decimal at this scale.
        QTest::newRow("millions") << money << Value(394328000000) << ScaleValue::millions
                                  << "$394,328.0";
        // The parentheses replace the minus: -1240000 / 1e6 = -1.24, so the size 1.2 goes inside
        // them.
        QTest::newRow("negative, one sign only")
            << money << Value(-1240000) << ScaleValue::millions << "($1.2)";
        // Billions get two decimals: 394.328 rounds to 394.33.
        QTest::newRow("billions") << money << Value(394328000000) << ScaleValue::billions
                                  << "$394.33";
        QTest::newRow("raw") << money << Value(987654321) << ScaleValue::raw << "$987,654,321";
        // Zero is a case of its own at raw scale, where 987654321 above shows no decimals.
        QTest::newRow("zero at raw keeps a decimal")
            << money << Value(0) << ScaleValue::raw << "$0.0";
        QTest::newRow("thousands") << money << Value(1500) << ScaleValue::thousands << "$1.5";
        QTest::newRow("negative billions")
            << money << Value(-2e9) << ScaleValue::billions << "($2.00)";
        // -1 / 1e6 rounds to 0.0, but the sign is taken from the value and not from the rounded
        // text.
        QTest::newRow("tiny negative keeps parentheses")
            << money << Value(-1) << ScaleValue::millions << "($0.0)";
        QTest::newRow("infinite money") << money << Value(kInfinity) << ScaleValue::millions << "—";
        QTest::newRow("missing money") << money << Value() << ScaleValue::millions << "—";
        // Shares go through the same scale and grouping as money, only without the dollar sign.
        QTest::newRow("shares") << shares << Value(15204100000) << ScaleValue::millions
                                << "15,204.1";
        QTest::newRow("negative shares")
            << shares << Value(-3e6) << ScaleValue::millions << "(3.0)";
        // Zero shares keep one decimal even at billions, where money has two.
        QTest::newRow("zero shares") << shares << Value(0) << ScaleValue::billions << "0.0";
        // A per-share figure must not be divided: 6.1 / 1e9 would show as zero.
        QTest::newRow("eps ignores the scale")
            << eps << Value(6.1) << ScaleValue::billions << "$6.10";
        QTest::newRow("negative eps") << eps << Value(-1.5) << ScaleValue::millions << "($1.50)";
        QTest::newRow("zero eps") << eps << Value(0) << ScaleValue::millions << "$0.00";
        QTest::newRow("large eps") << eps << Value(1234.5) << ScaleValue::millions << "$1,234.50";
        QTest::newRow("missing eps") << eps << Value() << ScaleValue::millions << "—";
    }
    void cellTexts()
    {
        QFETCH(ValueFormatType, format);
        QFETCH(Value, value);
        QFETCH(ScaleValue, scale);
        QFETCH(QString, text);
        QCOMPARE(formatStatementValue(format, value, scale), text);
    }

    void commas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("with decimals") << "1234567.8"
                                       << "1,234,567.8";
        QTest::newRow("three digits") << "999"
                                      << "999";
        // Grouping stops at the decimal point, so the five digits after it get no comma.
        QTest::newRow("decimals left alone") << "1000.12345"
                                             << "1,000.12345";
    }
    void commas()
    {
        QFETCH(QString, text);
        QFETCH(QString, grouped);
        QCOMPARE(formatNumberWithCommas(text), grouped);
    }

    void yoyTexts_data()
    {
        QTest::addColumn<Value>("ratio");
        QTest::addColumn<QString>("text");
        // The input is a fraction, not a percentage: 0.1234 × 100 = 12.34, and growth gets an
        // explicit plus.
        QTest::newRow("growth") << Value(0.1234) << "+12.3%";
        QTest::newRow("decline, one minus") << Value(-0.05) << "-5.0%";
        QTest::newRow("flat") << Value(0) << "0.0%";
        // -0.00001 × 100 = -0.001 rounds to 0.0 and still keeps its minus, while an exact zero has
        // no sign.
        QTest::newRow("tiny decline") << Value(-0.00001) << "-0.0%";
        QTest::newRow("none") << Value() << "—";
        QTest::newRow("infinite") << Value(kInfinity) << "—";
        QTest::newRow("not a number") << Value(std::nan("")) << "—";
    }
    void yoyTexts()
    {
        QFETCH(Value, ratio);
        QFETCH(QString, text);
        QCOMPARE(formatStatementYoy(ratio), text);
    }

    void priorYear_data()
    {
        QTest::addColumn<QByteArray>("periods");
        QTest::addColumn<int>("index"); // -1 for none
        QTest::newRow("annual") << QByteArray(
            R"([{"fiscal_year":2024,"period":"FY"},{"fiscal_year":2023,"period":"FY"}])")
                                << 1;
        // The year may be text or a number, and an absent period equals an empty one, so both
        // entries count as FY and match.
        QTest::newRow("missing period counts as FY")
            << QByteArray(R"([{"fiscal_year":"2024"},{"fiscal_year":2023,"period":""}])") << 1;
        // The entry at 3 is already from 2023, but it is Q4. The search needs both the year before
        // and the same period, so it goes on to 4.
        QTest::newRow("same quarter a year before")
            << QByteArray(R"([{"fiscal_year":2024,"period":"Q3"},{"fiscal_year":2024,"period":"Q2"},
                {"fiscal_year":2024,"period":"Q1"},{"fiscal_year":2023,"period":"Q4"},
                {"fiscal_year":2023,"period":"Q3"}])")
            << 4;
        // Another quarter of the prior year is no substitute for Q3.
        QTest::newRow("quarter missing") << QByteArray(
            R"([{"fiscal_year":2024,"period":"Q3"},{"fiscal_year":2023,"period":"Q2"}])")
                                         << -1;
        // Without `fiscal_year` the year comes from the date: 2024 and 2023, both taken as FY.
        QTest::newRow("year from the date")
            << QByteArray(R"([{"date":"2024-09-30"},{"date":"2023-09-30"}])") << 1;
        // The first entry sets the year to count back from. It has none here, so the readable 2023
        // entry can't match.
        QTest::newRow("latest has no year")
            << QByteArray(R"([{"fiscal_year":"n/a","date":"soon"},{"fiscal_year":2023}])") << -1;
        QTest::newRow("one period") << QByteArray(R"([{"fiscal_year":2024}])") << -1;
    }
    void priorYear()
    {
        QFETCH(QByteArray, periods);
        QFETCH(int, index);
        const boost::json::array keep = boost::json::parse(periods.toStdString()).as_array();
        const std::optional<int> found = statementPriorYearIndex(periodsOf(keep));
        // -1 can't be a real index, so one int column covers both found and not found.
        QCOMPARE(found.value_or(-1), index);
    }

    void periodLabels_data()
    {
        QTest::addColumn<QByteArray>("period");
        QTest::addColumn<QString>("label");
        QTest::newRow("fiscal year")
            << QByteArray(R"({"fiscal_year":2024,"period":"FY"})") << "FY2024";
        // Quarters put the year first, full years put FY in front of it.
        QTest::newRow("quarter") << QByteArray(R"({"fiscal_year":"2024","period":"Q3"})")
                                 << "2024 Q3";
        QTest::newRow("year from the date") << QByteArray(R"({"date":"2019-06-30"})") << "FY2019";
        // An unknown year leaves an empty text, and the separating space stays in front of the
        // quarter.
        QTest::newRow("no year anywhere") << QByteArray(R"({"period":"Q1"})") << " Q1";
    }
    void periodLabels()
    {
        QFETCH(QByteArray, period);
        QFETCH(QString, label);
        QCOMPARE(statementPeriodLabel(parsed(period.constData())), label);
    }

    // One period mixes a JSON number with numbers held as text. Text is accepted with a minus or
    // with spaces around it, as " 42 " shows, but not with a thousands comma.
    void rowValuesUseFallbacksAndNumbers()
    {
        const boost::json::array keep = boost::json::parse(R"([
            {"operating_cash_flow": 500, "capital_expenditure": "-120",
             "net_income": "1,234", "depreciation_and_amortization": " 42 "}])")
                                            .as_array();
        const StatementPeriods periods = periodsOf(keep);
        const QList<StatementRowDef> &rows = cashFlowRows();
        // Looks a row up by its label. The label must match one in the table exactly, because the
        // iterator is dereferenced straight away.
        const auto valueOf = [&](const QString &label) {
            const auto row = std::find_if(rows.cbegin(), rows.cend(),
                [&](const StatementRowDef &def) { return def.label == label; });
            return statementValue(*row, 0, periods);
        };
        QCOMPARE(valueOf("Net Cash Provided by Operating Activities"), Value(500));
        QCOMPARE(valueOf("Property, Plant & Equipment (Capex)"), Value(-120));
        // A thousands comma makes no number.
        QCOMPARE(valueOf("Net Income"), Value());
        QCOMPARE(valueOf("Depreciation & Amortization"), Value(42));
        // The first row has no value even for a period that exists, and row 1 has none once the
        // index passes the only period.
        QCOMPARE(statementValue(rows.first(), 0, periods), Value());
        QCOMPARE(statementValue(rows[1], 1, periods), Value());
    }

    // Condensed rows mix statements: the caller passes the income periods, while a balance row
    // reads its own list at the same index. The lists may differ in length, so a position past the
    // end of the shorter one has no value.
    void condensedRowsReadOtherStatementsByPosition()
    {
        boost::json::array income;
        // Revenue falls by one per period, so a value tells which position was read: index 4 gives
        // 100 - 4 = 96.
        for (int i = 0; i < 5; ++i)
            income.push_back(boost::json::object {{"revenue", 100 - i}, {"eps_diluted", 1.5}});
        const boost::json::array balance
            = boost::json::parse(R"([{"total_assets":10},{"total_assets":9},{"total_assets":8}])")
                  .as_array();
        const StatementPeriods incomePeriods = periodsOf(income);
        const StatementPeriods balancePeriods = periodsOf(balance);
        const StatementPeriods noCashFlow;
        const QList<StatementRowDef> rows = condensedRows(balancePeriods, noCashFlow);
        QCOMPARE(rows.size(), 15);
        const StatementRowDef &assets = rows[8];
        QCOMPARE(assets.label, QStringLiteral("Total Assets"));
        QCOMPARE(statementValue(assets, 2, incomePeriods), Value(8));
        // Income has five periods but the balance list only three, so index 3 is past its end.
        QCOMPARE(statementValue(assets, 3, incomePeriods), Value());
        QCOMPARE(statementValue(rows[1], 4, incomePeriods), Value(96));
        QCOMPARE(statementValue(rows[14], 0, incomePeriods), Value());
        QCOMPARE(rows[5].format, ValueFormatType::eps);
    }

    void yoyRatioAgainstThePriorYear_data()
    {
        QTest::addColumn<QByteArray>("periods");
        QTest::addColumn<Value>("ratio");
        QTest::newRow("growth") << QByteArray(
            R"([{"fiscal_year":2024,"revenue":120},{"fiscal_year":2023,"revenue":100}])")
                                << Value(0.2);
        // The change is divided by the size of the prior value: (-50 + 100) / 100 = 0.5. Dividing
        // by -100 itself would turn a smaller loss into a decline.
        QTest::newRow("from a loss, against its size") << QByteArray(
            R"([{"fiscal_year":2024,"revenue":-50},{"fiscal_year":2023,"revenue":-100}])")
                                                       << Value(0.5);
        // A prior value of zero gives no ratio, since there is nothing to divide by.
        QTest::newRow("prior zero")
            << QByteArray(R"([{"fiscal_year":2024,"revenue":5},{"fiscal_year":2023,"revenue":0}])")
            << Value();
        QTest::newRow("prior missing")
            << QByteArray(R"([{"fiscal_year":2024,"revenue":5},{"fiscal_year":2023}])") << Value();
        // 2021 is the next older period but not the year before 2024, so it isn't used.
        QTest::newRow("no prior year")
            << QByteArray(R"([{"fiscal_year":2024,"revenue":5},{"fiscal_year":2021,"revenue":4}])")
            << Value();
    }
    void yoyRatioAgainstThePriorYear()
    {
        QFETCH(QByteArray, periods);
        QFETCH(Value, ratio);
        const boost::json::array keep = boost::json::parse(periods.toStdString()).as_array();
        const StatementPeriods list = periodsOf(keep);
        const StatementRowDef &revenue = incomeRows()[1];
        // Optionals are compared with ==, not with the tolerance QCOMPARE has for plain doubles,
        // so inputs must divide to exactly the expected ratio, as 20 / 100 does.
        QCOMPARE(statementYoyRatio(revenue, list, statementPriorYearIndex(list)), ratio);
        QCOMPARE(statementYoyRatio(incomeRows()[0], list, statementPriorYearIndex(list)), Value());
    }
};

// The class with Q_OBJECT sits in a .cpp file, so its moc output is included after it.
ORVEX_TEST_MAIN(StatementRowsTest)
#include "tst_statement_rows.moc"
