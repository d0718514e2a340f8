/*
 * Checks how a movers document becomes lists of MoverStock rows plus page settings, and how one
 * row converts to a Stock. Qt Test calls each slot ending in _data first and then runs its partner
 * once per row, which is how the alias and wrong-type cases are driven. Lenient and strict reading
 * are tested apart: movers() covers input that is tolerated, wrongTypesFail() input that must
 * throw.
 */
#include "app/models/market_movers.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

class MarketMoversTest : public QObject {
    Q_OBJECT
private slots:
    void rows_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<double>>("changePercent");
        // The null alias is skipped for the next one, and the missing name is filled from the
        // symbol.
        QTest::newRow("null first alias") << R"({"symbol": "aapl", "change_percent": null,
                                                "changePercent": 1.5})"
                                          << "aapl" << std::optional<double>(1.5);
        // "n/a" is present, so it is the alias that gets converted; its failure leaves the value
        // unset and the 2 is not tried.
        QTest::newRow("unusable first alias")
            << R"({"symbol": "A", "name": "Agilent", "change_percent": "n/a", "changePercent": 2})"
            << "Agilent" << std::optional<double>();
        QTest::newRow("numeric text") << R"({"symbol": "A", "changePercent": " 2.5 "})"
                                      << "A" << std::optional<double>(2.5);
    }

    void rows()
    {
        QFETCH(QString, json);
        const MoverStock row = MoverStock::fromJson(jsonObject(json));
        QTEST(row.name, "name");
        QTEST(row.changePercent, "changePercent");
    }

    void movers()
    {
        const MoversData data = MoversData::fromJson(jsonObject(R"({
            "gainers": [{"symbol": " nvda ", "price": 900, "change": 10, "changePercent": 1.1,
                         "volume": 12000000, "marketCap": 2e12}, {"symbol": ""}, {"name": "x"}],
            "losers": "unavailable",
            "most_active": null,
            "last_updated": "2024-03-01T16:00:00Z", "min_market_cap": "2e9",
            "expanded_sections": ["gainers", "gainers", 3, 3.0, null],
            "has_saved_expanded_state": "true", "can_persist_expanded_state": true})"));
        // The rows with an empty symbol or none are dropped.
        QCOMPARE(data.gainers.size(), 1);
        // Blanks around a symbol are kept, not trimmed.
        QCOMPARE(data.gainers[0].symbol, " nvda ");
        QCOMPARE(data.gainers[0].marketCap, std::optional<double>(2e12));
        // Text or null in place of a list reads as an empty list, whereas a list holding a
        // non-object throws.
        QVERIFY(data.losers.isEmpty() && data.mostActive.isEmpty());
        QCOMPARE(data.lastUpdated, std::optional<QString>("2024-03-01T16:00:00Z"));
        QCOMPARE(data.minMarketCap, std::optional<double>(2e9));
        // The duplicate collapses in the set, and other values become their JSON text, so 3 and
        // 3.0 stay two entries.
        QCOMPARE(data.expandedSections, (QSet<QString> {"gainers", "3", "3.0", "null"}));
        // The text "true" does not count as the JSON flag true.
        QVERIFY(!data.hasSavedExpandedState);
        QVERIFY(data.canPersistExpandedState);

        const Stock stock = data.gainers[0].toStock();
        QCOMPARE(stock.symbol(), " nvda ");
        QCOMPARE(stock.name(), " nvda ");
        QCOMPARE(stock.price(), std::optional<double>(900));
        QCOMPARE(stock.changePercent(), std::optional<double>(1.1));
        // The row had a volume of 12000000, but the conversion leaves it unset.
        QVERIFY(!stock.volume() && !stock.imageUrl() && !stock.kind());
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("non-object row") << R"({"gainers": [1]})";
        QTest::newRow("sections not a list") << R"({"expanded_sections": "gainers"})";
        QTest::newRow("symbol a number") << R"({"losers": [{"symbol": 5}]})";
        QTest::newRow("name a bool") << R"({"most_active": [{"symbol": "A", "name": false}]})";
        QTest::newRow("last updated a number") << R"({"last_updated": 1})";
    }

    void wrongTypesFail()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, MoversData::fromJson(jsonObject(json)));
    }
};

ORVEX_TEST_MAIN(MarketMoversTest)
#include "tst_market_movers.moc"
