/*
 * Checks that roundedInteger rounds halves away from zero, clamps doubles beyond the qint64 range
 * to its limits, and passes an absent value through as absent.
 */
#include "app/core/json_read.h"
#include "app/models/reading_rules.h"
#include "tests/support/test_main.h"

using namespace orvex;

class JsonFormsTest : public QObject {
    Q_OBJECT
private slots:
    void roundedInteger_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        // The qint64 casts are required: Qt Test checks each streamed value against its column's
        // type, and a plain int literal would not match.
        QTest::newRow("half up") << 2024.5 << qint64(2025);
        QTest::newRow("half away from zero") << -0.5 << qint64(-1);
        QTest::newRow("below half") << 3.49 << qint64(3);
        QTest::newRow("huge clamps") << 1e300 << std::numeric_limits<qint64>::max();
        QTest::newRow("huge negative clamps") << -1e300 << std::numeric_limits<qint64>::min();
    }

    void roundedInteger()
    {
        QFETCH(double, value);
        QTEST(*json::roundedInteger(value), "rounded");
        QVERIFY(!json::roundedInteger(std::nullopt));
    }
};

ORVEX_TEST_MAIN(JsonFormsTest)
#include "tst_json_forms.moc"
