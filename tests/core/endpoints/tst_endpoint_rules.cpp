/*
 * Checks three rules on plain values, with no backend or session: percent-encoding text for a
 * path, taking a count from a JSON value, and lifting the content of a data section to the top
 * level. Encoding runs from a table of text and expected result, while the other two tests build
 * their JSON in place.
 */
#include "app/core/endpoints/endpoint_rules.h"
#include "app/models/reading_rules.h"
#include "tests/support/test_main.h"

using namespace orvex;

class EndpointRulesTest : public QObject {
    Q_OBJECT
private slots:
    void segmentEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("index caret") << "^GSPC"
                                     << "%5EGSPC";
        QTest::newRow("space") << "BRK B"
                               << "BRK%20B";
        QTest::newRow("dot stays") << "BRK.B"
                                   << "BRK.B";
        QTest::newRow("marks stay") << "a-b_c.d!e~f*g'h(i)"
                                    << "a-b_c.d!e~f*g'h(i)";
        QTest::newRow("slash and query") << "../x?y#z"
                                         << "..%2Fx%3Fy%23z";
        // Escaping works on UTF-8 bytes, not characters: é becomes two escapes and € three.
        QTest::newRow("utf-8 bytes") << QString::fromUtf8("é€") << "%C3%A9%E2%82%AC";
        QTest::newRow("percent itself") << "100%"
                                        << "100%25";
    }
    void segmentEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(endpoints::segment(text), encoded);
    }

    void countsAcceptOnlyJsonNumbers()
    {
        const boost::json::value whole = 17, real = 17.9, negative = -2.5, text = "17",
                                 huge = 1e300;
        // Fractions are cut toward zero, so 17.9 gives 17 and -2.5 gives -2, not -3.
        QCOMPARE(endpoints::count(&whole), 17);
        QCOMPARE(endpoints::count(&real), 17);
        QCOMPARE(endpoints::count(&negative), -2);
        QCOMPARE(endpoints::count(&text), std::nullopt);
        // 1e300 does not fit a qint64, so the result is held at the largest value.
        QCOMPARE(endpoints::count(&huge), std::numeric_limits<qint64>::max());
        QCOMPARE(endpoints::count(nullptr), std::nullopt);
    }

    void liftingKeepsTheInnerKeys()
    {
        const boost::json::object answer = {{"status", "ready"}, {"can_ensure", nullptr},
            {"data", {{"status", "own"}, {"yield", 2}}}};
        const auto lifted = endpoints::liftSection(answer, {"status", "can_ensure"});
        QVERIFY(lifted);
        // Both levels carry status and the inner one wins; can_ensure exists only outside, so it
        // is carried over, null included.
        QCOMPARE(lifted->at("status"), boost::json::value("own"));
        QVERIFY(lifted->at("can_ensure").is_null());
        QCOMPARE(lifted->at("yield"), boost::json::value(2));
        QVERIFY(!endpoints::liftSection({{"data", boost::json::array {1}}}, {"status"}));
        QVERIFY(!endpoints::liftSection({{"status", "x"}}, {"status"}));
    }
};

ORVEX_TEST_MAIN(EndpointRulesTest)
#include "tst_endpoint_rules.moc"
