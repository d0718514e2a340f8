/*
 * Reads one deliberately untidy category document through MarketIndexCategory::fromJson and checks
 * which entries survive, which fall back and which stay unset. A data-driven pair then feeds
 * documents with wrong JSON types that must throw json::JsonTypeError. The last slot pins the
 * order and texts of the pulse ranges and their default. Slots share no state, since each builds
 * its own input through jsonObject.
 */
#include "app/core/json_read.h"
#include "app/models/market_indices.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

class MarketIndicesTest : public QObject {
    Q_OBJECT
private slots:
    void category()
    {
        const MarketIndexCategory category = MarketIndexCategory::fromJson(jsonObject(R"({
            "name": "US", "indices": [
                {"symbol": "^gspc", "name": null, "price": "5020.5", "change_percent": null,
                 "changePercent": 0.4, "avg_200": "n/a",
                 "sparkline": [{"date": "2024-03-01", "close": 5020.1},
                               {"date": "2024-02-29", "close": "5000.2"},
                               {"date": 20240228, "close": 4990},
                               {"date": "2024-02-28", "close": 4990}, "x"],
                 "sparkline_1m": "none"},
                {"symbol": "", "name": "Dropped"},
                {"name": "No symbol"},
                {"symbol": "^IXIC", "name": "Nasdaq", "change_percent": "abc", "changePercent": 1}]})"));
        QCOMPARE(category.name, "US");
        // Entries with an empty or absent symbol are dropped, so four become two.
        QCOMPARE(category.indices.size(), 2);
        const MarketIndexQuote &sp = category.indices[0];
        QCOMPARE(sp.symbol, "^gspc");
        QCOMPARE(sp.name, "^gspc");
        QCOMPARE(sp.price, std::optional<double>(5020.5));
        // A null alias counts as absent, so the camel-case key supplies 0.4.
        QCOMPARE(sp.changePercent, std::optional<double>(0.4));
        QVERIFY(!sp.avg200);
        // Points need a text date and a numeric close: the close "5000.2", the date 20240228 and
        // the bare "x" are dropped, although the price above is accepted as text.
        QCOMPARE(sp.sparkline.size(), 2);
        QCOMPARE(sp.sparkline[0].date, "2024-03-01");
        QCOMPARE(sp.sparkline[1].date, "2024-02-28");
        QCOMPARE(sp.sparkline[1].close, 4990.0);
        // Text in place of the list and an absent key both give an empty sparkline.
        QVERIFY(sp.sparkline1m.isEmpty() && sp.sparkline1y.isEmpty());
        // Only the first present alias is converted.
        QVERIFY(!category.indices[1].changePercent);
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("indices not a list") << R"({"indices": {}})";
        QTest::newRow("index not an object") << R"({"indices": [1]})";
        QTest::newRow("name a number") << R"({"name": 3})";
        QTest::newRow("index symbol a number") << R"({"indices": [{"symbol": 3}]})";
        QTest::newRow("index name a list") << R"({"indices": [{"symbol": "A", "name": []}]})";
    }

    void wrongTypesFail()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, MarketIndexCategory::fromJson(jsonObject(json)));
    }

    void pulseRanges()
    {
        QStringList texts;
        for (PulseRange range : orvex::pulseRanges())
            texts.append(pulseRangeLabel(range) + u'|' + pulseRangeCode(range) + u'|'
                + pulseRangeDescription(range));
        // Joining the three texts lets one comparison cover order, label, code and description.
        QCOMPARE(texts,
            (QStringList {"1M|1m|1-month daily closes", "6M|6m|6-month weekly closes",
                "1Y|1y|1-year weekly closes"}));
        QCOMPARE(defaultPulseRange, PulseRange::m6);
    }
};

ORVEX_TEST_MAIN(MarketIndicesTest)
#include "tst_market_indices.moc"
