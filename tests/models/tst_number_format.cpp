/*
 * Pins the exact text that each number formatter returns, including signs, rounding, grouping and
 * the mark for missing values. Rows name a formatter by text, and formats() looks it up in one map
 * and applies it to an optional number, so a single slot serves every signature. A second pair
 * feeds parsed JSON values to the compact formatters. The last pair checks growth and yearly rates
 * over short price series written as text. An invalid QVariant stands for a missing number
 * throughout, both as input and as expected result.
 */
#include "app/models/number_format.h"
#include "tests/support/test_main.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace orvex;

namespace {

using Formatter = std::function<QString(std::optional<double>)>;

// The names are the keys that rows use, so a new formatter must be added here before a row can
// mention it. Lambdas fix the currency argument, and for compact they pick the overload for
// numbers over the one for JSON values.
const QMap<QString, Formatter> &formatters()
{
    static const QMap<QString, Formatter> all {
        {"percent", percent},
        {"money", money},
        {"signedMoney", signedMoney},
        {"compact", [](std::optional<double> v) { return compact(v); }},
        {"formatMarketCap", formatMarketCap},
        {"formatPrice", formatPrice},
        {"formatCommodityPrice", formatCommodityPrice},
        {"formatVolume", formatVolume},
        {"formatMinMarketCap", formatMinMarketCap},
        {"formatGrowthPercent", formatGrowthPercent},
        {"formatCompactCurrency EUR",
            [](std::optional<double> v) { return formatCompactCurrency(v, "EUR"); }},
        {"formatEps USD", [](std::optional<double> v) { return formatEps(v, "USD"); }},
        {"formatRatioCurrency", formatRatioCurrency},
        {"formatRatioMultiple", formatRatioMultiple},
        {"formatRatioNumber", formatRatioNumber},
        {"formatRatioPercent", formatRatioPercent},
        {"formatPeerCagr", formatPeerCagr},
    };
    return all;
}

// Keeps missing apart from zero: an invalid variant gives no value, while QVariant(0.0) is valid
// and gives 0.
std::optional<double> optionalNumber(const QVariant &value)
{
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// "2024-01-01=100;2025-01-01=110" → two points.
QList<PricePoint> pointSeries(const QString &text)
{
    QList<PricePoint> points;
    // Skipping empty parts makes an empty text give an empty series rather than one broken point.
    // Every remaining part must contain "=", since both halves are read by index.
    for (const QString &point : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = point.split(u'=');
        points.append(PricePoint(parts[0], parts[1].toDouble()));
    }
    return points;
}

// Default-constructed and therefore invalid, which optionalNumber turns into an unset optional.
const QVariant missing;
const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const QString dash = QStringLiteral("\u2014");

} // namespace

class NumberFormatTest : public QObject {
    Q_OBJECT
private slots:
    void formats_data()
    {
        QTest::addColumn<QString>("formatter");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // Builds the row's tag from formatter and value, for example "percent 1.234", so a failure
        // names its own case.
        const auto row = [](const char *formatter, QVariant value, const QString &text) {
            QTest::addRow(
                "%s %s", formatter, qPrintable(value.isValid() ? value.toString() : "missing"))
                << QString(formatter) << value << text;
        };
        row("percent", 1.234, "+1.23%");
        row("percent", 0.0, "+0.00%");
        // Negative zero is shown as plain zero with a plus.
        row("percent", -0.0, "+0.00%");
        row("percent", -0.5, "-0.50%");
        // The sign follows the value, not the rounded digits, so a tiny loss still shows a minus
        // before 0.00.
        row("percent", -0.001, "-0.00%");
        // 0.125 is exact in binary, so its tie rounds away from zero to 0.13. In the next row
        // 1.005 is stored slightly below its decimal value and rounds down.
        row("percent", 0.125, "+0.13%");
        row("percent", 1.005, "+1.00%");
        // percent passes NaN through as text, where formatMarketCap gives the dash.
        row("percent", notANumber, "NaN%");
        row("percent", missing, dash);
        row("money", 1234.5, "$1234.50");
        // money puts the minus after the dollar sign; signedMoney puts its sign before it.
        row("money", -3.0, "$-3.00");
        row("money", -0.0, "$0.00");
        row("money", missing, dash);
        row("signedMoney", 2.0, "+$2.00");
        row("signedMoney", 0.0, "+$0.00");
        row("signedMoney", -0.0, "+$0.00");
        row("signedMoney", -1.5, "-$1.50");
        row("signedMoney", -0.001, "-$0.00");
        row("signedMoney", infinity, dash);
        row("compact", 1234.0, "1.23K");
        row("compact", 2.5e9, "2.50B");
        row("compact", 999.0, "999");
        // Below 1000 no decimals are shown, and the tie at 2.5 goes up to 3.
        row("compact", 2.5, "3");
        row("compact", -1500.0, "-1.50K");
        row("compact", 1000.0, "1.00K");
        // The unit is chosen before rounding: 999999 is below a million, so 999.999 becomes
        // 1000.00K and not 1.00M. The next row does the same at the lower step.
        row("compact", 999999.0, "1000.00K");
        row("compact", 999.6, "1000");
        // T is the largest unit, so bigger values just grow more digits.
        row("compact", 1e15, "1000.00T");
        row("compact", 0.4, "0");
        // A small negative keeps its minus although it rounds to 0, but negative zero loses it.
        row("compact", -0.4, "-0");
        row("compact", -0.0, "0");
        row("compact", infinity, dash);
        row("compact", missing, dash);
        row("formatMarketCap", 2.5e12, "$2.50T");
        row("formatMarketCap", 950.0, "$950");
        row("formatMarketCap", notANumber, dash);
        row("formatPrice", 1234.5, "1,234.50");
        // From 1 upwards a price has two decimals and grouping; below 1 it has four. Negative
        // values also take the four-decimal form, which is why -1234.5 comes out ungrouped.
        row("formatPrice", 0.5, "0.5000");
        row("formatPrice", -2.0, "-2.0000");
        row("formatPrice", -1234.5, "-1234.5000");
        // Zero, with either sign, is treated as no price and gives the dash.
        row("formatPrice", 0.0, dash);
        row("formatPrice", -0.0, dash);
        row("formatPrice", 0.00001, "0.0000");
        // The number of decimals is settled before rounding, so this value shows 1.0000 while
        // exactly 1.0 shows 1.00.
        row("formatPrice", 0.99996, "1.0000");
        row("formatPrice", 1.0, "1.00");
        row("formatPrice", 999.999, "1,000.00");
        row("formatPrice", 1234567.891, "1,234,567.89");
        // Very large prices switch to exponent form instead of grouped digits.
        row("formatPrice", 2e21, "2e+21");
        // Decimals shrink as the price grows: 0.25 gets four, 2.345 three and 10.0 two. As with
        // formatPrice the choice precedes rounding, so 9.9996 becomes 10.000.
        row("formatCommodityPrice", 2.345, "2.345");
        row("formatCommodityPrice", 9.9996, "10.000");
        row("formatCommodityPrice", 10.0, "10.00");
        row("formatCommodityPrice", 0.25, "0.2500");
        row("formatCommodityPrice", 1850.0, "1,850.00");
        row("formatCommodityPrice", 0.0, dash);
        // Volumes round to whole numbers with ties away from zero in both directions, as -1234.5
        // shows.
        row("formatVolume", 1234567.5, "1,234,568");
        row("formatVolume", 0.0, "0");
        // Unlike compact, a negative that rounds to zero drops its minus.
        row("formatVolume", -0.4, "0");
        row("formatVolume", -1234.5, "-1,235");
        row("formatVolume", 123456.0, "123,456");
        row("formatVolume", infinity, dash);
        // The result stays in whole millions at any size, so 2.5 billion is $2500M.
        row("formatMinMarketCap", 2.5e9, "$2500M");
        // Millions are cut, not rounded: 1.999999 becomes 1, and half a million of either sign
        // becomes 0 without a minus.
        row("formatMinMarketCap", 1999999.0, "$1M");
        row("formatMinMarketCap", 500000.0, "$0M");
        row("formatMinMarketCap", -500000.0, "$0M");
        // Missing and NaN give empty text here, not the dash.
        row("formatMinMarketCap", missing, "");
        row("formatMinMarketCap", notANumber, "");
        row("formatGrowthPercent", 0.123, "12.3%");
        row("formatGrowthPercent", -0.05, "-5.0%");
        row("formatGrowthPercent", missing, dash);
        // The currency code follows the number, but the dash stands without it.
        row("formatCompactCurrency EUR", 2.5e9, "2.50B EUR");
        row("formatCompactCurrency EUR", missing, dash);
        row("formatEps USD", 3.456, "3.46 USD");
        row("formatEps USD", infinity, dash);
        row("formatRatioCurrency", 4.2, "$4.20");
        row("formatRatioCurrency", -1.5, "-$1.50");
        row("formatRatioCurrency", -0.0, "$0.00");
        row("formatRatioMultiple", 15.23, "15.2x");
        row("formatRatioMultiple", -3.0, "-3.0x");
        // 0.25 is an exact tie and rounds up to 0.3.
        row("formatRatioMultiple", 0.25, "0.3x");
        row("formatRatioNumber", 1.5, "1.50");
        row("formatRatioNumber", missing, dash);
        row("formatRatioPercent", 0.153, "15.3%");
        // Magnitudes up to and including 2 are taken as fractions and multiplied by 100; larger
        // ones are taken as percentages already. So 2.0 gives 200.0% but 2.01 gives 2.0%, and the
        // same cut applies to negative values.
        row("formatRatioPercent", 2.0, "200.0%");
        row("formatRatioPercent", -2.0, "-200.0%");
        row("formatRatioPercent", 2.01, "2.0%");
        row("formatRatioPercent", 2.5, "2.5%");
        row("formatRatioPercent", -0.05, "-5.0%");
        row("formatRatioPercent", -3.0, "-3.0%");
        // Uses the same cut at 2 as formatRatioPercent, with a plus added for zero and gains.
        row("formatPeerCagr", 0.123, "+12.3%");
        row("formatPeerCagr", 15.0, "+15.0%");
        row("formatPeerCagr", -0.05, "-5.0%");
        row("formatPeerCagr", 0.0, "+0.0%");
        row("formatPeerCagr", -0.0, "+0.0%");
        row("formatPeerCagr", 2.0, "+200.0%");
        row("formatPeerCagr", 2.01, "+2.0%");
        row("formatPeerCagr", missing, dash);
    }

    void formats()
    {
        QFETCH(QString, formatter);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // Looking up an unknown name in the const map would return an empty function, and calling
        // that throws, so a mistyped name is caught here first.
        QVERIFY(formatters().contains(formatter));
        QCOMPARE(formatters()[formatter](optionalNumber(value)), text);
    }

    void compactReadsJsonValues_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << "1234"
                                 << "1.23K";
        QTest::newRow("floating") << "2024.0"
                                  << "2.02K";
        QTest::newRow("numeric text") << R"("12.5e6")"
                                      << "12.50M";
        QTest::newRow("padded text") << R"(" 1500 ")"
                                     << "1.50K";
        QTest::newRow("tab and line end") << R"("\t42\n")"
                                          << "42";
        // Only the ASCII blanks of every reader are blanks; other Unicode spaces make the
        // text unreadable.
        QTest::newRow("no-break space") << R"("\u00a042")" << dash;
        QTest::newRow("em space") << R"("42\u2003")" << dash;
        QTest::newRow("em space beyond double range") << R"("\u20031e999")" << dash;
        QTest::newRow("word") << R"("abc")" << dash;
        QTest::newRow("empty text") << R"("")" << dash;
        // Text that spells a non-finite number is shown in words instead of the dash that compact
        // gives for an infinite double.
        QTest::newRow("NaN spelling") << R"("NaN")"
                                      << "NaN";
        // Infinity exceeds every step, so it ends up with the largest unit's letter.
        QTest::newRow("Infinity spelling") << R"("Infinity")"
                                           << "InfinityT";
        QTest::newRow("negative Infinity") << R"("-Infinity")"
                                           << "-InfinityT";
        // A number too large for a double becomes infinite and keeps its sign.
        QTest::newRow("beyond double range") << R"("-1e999")"
                                             << "-InfinityT";
        QTest::newRow("boolean") << "true" << dash;
        QTest::newRow("list") << "[1]" << dash;
        QTest::newRow("null") << "null" << dash;
    }

    void compactReadsJsonValues()
    {
        QFETCH(QString, document);
        QFETCH(QString, text);
        // Each row is a whole JSON document, so text values carry their own quotes.
        const std::optional<json::Value> value = json::parse(document.toStdString());
        QVERIFY(value);
        // JSON null is handed over as a null pointer, so that row covers the case of no value at
        // all.
        const json::Value *argument = value->is_null() ? nullptr : &*value;
        QCOMPARE(compact(argument), text);
        // The currency is added to whatever compact returns, except to the dash.
        QCOMPARE(formatCompactCurrency(argument, "EUR"), text == dash ? dash : text + " EUR");
    }

    void seriesRates_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QVariant>("previousClose");
        QTest::addColumn<QVariant>("cagr");
        QTest::addColumn<QVariant>("growth");
        // Expected yearly rate in percent, with a year of 365.25 days. For a ratio of 1.1 over 366
        // days it is about 9.98, slightly under the plain growth of 10.
        const auto rate = [](double ratio, double days) {
            return QVariant((std::pow(ratio, 365.25 / days) - 1) * 100);
        };
        QTest::newRow("366 days") << "2024-01-01=100;2025-01-01=110" << missing << rate(1.1, 366)
                                  << QVariant(10.0);
        QTest::newRow("blank and T times, middle ignored")
            << "2024-01-01 09:30=100;2024-06-01=90;2025-01-01T09:30=110" << missing
            << rate(1.1, 366) << QVariant(10.0);
        // The previous close replaces the first price for growth only: 50 to 100 is 100%, while
        // the yearly rate still runs from 80 to 100.
        QTest::newRow("previous close") << "2023-01-01=80;2024-01-01=100" << QVariant(50.0)
                                        << rate(1.25, 365) << QVariant(100.0);
        QTest::newRow("previous close 0 falls back to the first price")
            << "2023-01-01=100;2024-01-01=120" << QVariant(0.0) << rate(1.2, 365) << QVariant(20.0);
        // A fall to zero is a valid result of -100, not a missing one.
        QTest::newRow("last price 0")
            << "2023-01-01=100;2024-01-01=0" << missing << QVariant(-100.0) << QVariant(-100.0);
        // Without a whole day between the points there is no yearly rate, but growth needs no
        // dates.
        QTest::newRow("same day") << "2024-01-01=100;2024-01-01 16:00=110" << missing << missing
                                  << QVariant(10.0);
        // Noon to noon over the spring change is only 23 elapsed hours in New York, which does not
        // count as a day.
        QTest::newRow("23 hours across DST")
            << "2024-03-09 12:00=100;2024-03-10 12:00=110" << missing << missing << QVariant(10.0);
        QTest::newRow("last before first")
            << "2025-01-01=100;2024-01-01=110" << missing << missing << QVariant(10.0);
        QTest::newRow("unparsable date")
            << "Jan 1=100;2025-01-01=110" << missing << missing << QVariant(10.0);
        // A negative ratio has no real fractional power, so the yearly rate is missing; growth is
        // still defined as (-5 - 100) / 100.
        QTest::newRow("negative last price")
            << "2024-01-01=100;2025-01-01=-5" << missing << missing << QVariant(-105.0);
        // With no previous close the base is zero, and neither result can be divided out.
        QTest::newRow("first price 0")
            << "2024-01-01=0;2025-01-01=110" << missing << missing << missing;
        // One point is enough for growth when a previous close gives the base: 50 to 55.
        QTest::newRow("one point with previous close")
            << "2024-01-01=55" << QVariant(50.0) << missing << QVariant(10.0);
        QTest::newRow("one point") << "2024-01-01=55" << missing << missing << missing;
        QTest::newRow("no points") << "" << QVariant(50.0) << missing << missing;
    }

    void seriesRates()
    {
        QFETCH(QString, points);
        QFETCH(QVariant, previousClose);
        QFETCH(QVariant, cagr);
        QFETCH(QVariant, growth);
        const QList<PricePoint> series = pointSeries(points);
        // Both results go through the same checks; only growth receives the previous close.
        for (const auto &[actual, expected] : {std::pair {calculateCAGR(series), cagr},
                 std::pair {calculateGrowth(series, optionalNumber(previousClose)), growth}}) {
            // Presence is compared first, so a missing result cannot pass as zero. QCOMPARE on
            // doubles allows for tiny rounding differences.
            QCOMPARE(actual.has_value(), expected.isValid());
            if (actual)
                QCOMPARE(*actual, expected.toDouble());
        }
    }
};

ORVEX_TEST_MAIN(NumberFormatTest)
#include "tst_number_format.moc"
