/*
 * Pins the exact text that fixedDecimal and shortestNumber give for doubles, including ties,
 * signed zeros, extremes and non-finite values. Each test is a pair of slots: Qt Test runs the one
 * ending in _data first, then calls its partner once per row. QFETCH looks columns up by name and
 * type, so a renamed column must change in both slots.
 */
#include "app/models/decimal_text.h"
#include "tests/support/test_main.h"

#include <limits>

using orvex::fixedDecimal;
using orvex::shortestNumber;

class DecimalTextTest : public QObject {
    Q_OBJECT
private slots:
    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("text");
        QTest::newRow("tie up") << 0.125 << 2 << "0.13";
        QTest::newRow("tie no places") << 2.5 << 0 << "3";
        QTest::newRow("negative tie") << -2.5 << 0 << "-3";
        // Ties are judged on the stored binary value, not the typed decimal: 1.005 is held as
        // 1.00499999999999989..., so it rounds down, while 0.125 is exact and goes away from zero
        // to 0.13.
        QTest::newRow("binary value below the tie") << 1.005 << 2 << "1.00";
        QTest::newRow("binary value above the tie") << 8.345 << 2 << "8.35";
        QTest::newRow("exact tie three places") << 0.0625 << 3 << "0.063";
        // A negative value that rounds to zero keeps its minus sign, but negative zero itself
        // prints without one.
        QTest::newRow("negative rounds to zero") << -0.4 << 0 << "-0";
        QTest::newRow("small negative") << -0.001 << 2 << "-0.00";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("zero") << 0.0 << 0 << "0";
        QTest::newRow("carry") << 9.995 << 2 << "9.99"; // 9.9949999... in binary
        QTest::newRow("carry over digits") << 99.5 << 0 << "100";
        QTest::newRow("pads") << 1.0 << 3 << "1.000";
        QTest::newRow("tiny") << 5e-324 << 2 << "0.00";
        QTest::newRow("tiny many places") << 2.5e-10 << 10 << "0.0000000003";
        QTest::newRow("tiny just below") << 1.5e-10 << 10 << "0.0000000001";
        QTest::newRow("large") << 123456789012345678.0 << 1 << "123456789012345680.0";
        QTest::newRow("just below 1e21") << 999999999999999868928.0 << 0 << "999999999999999868928";
        // From 1e21 the places argument no longer applies and the exponent form is used; the row
        // above holds the largest double below that limit.
        QTest::newRow("1e21 exponent form") << 1e21 << 2 << "1e+21";
        QTest::newRow("huge negative") << -1.5e300 << 2 << "-1.5e+300";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 2 << "NaN";
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << 2 << "-Infinity";
    }

    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, text);
        QCOMPARE(fixedDecimal(value, places), text);
    }

    void shortest_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("fraction") << 0.25 << "0.25";
        QTest::newRow("one tenth") << 0.1 << "0.1";
        QTest::newRow("sum") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("below 1e21") << 1e20 << "100000000000000000000";
        // Small values are still plain at 0.000001 but have switched to exponent form by 1.5e-7.
        QTest::newRow("small") << 1.5e-7 << "1.5e-7";
        QTest::newRow("micro") << 0.000001 << "0.000001";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        QTest::newRow("smallest") << 5e-324 << "5e-324";
    }

    void shortest()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(shortestNumber(value), text);
        // Reading the text back must give the same number. The negative zero row passes because 0
        // and -0 compare equal, so the dropped sign shows only in the text.
        QCOMPARE(text.toDouble(), value);
    }
};

ORVEX_TEST_MAIN(DecimalTextTest)
#include "tst_decimal_text.moc"
