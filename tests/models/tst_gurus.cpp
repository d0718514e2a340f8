/*
 * Checks the reading of guru portfolios, single holdings and consensus stocks from JSON. In the
 * table-driven tests the parsed object is flattened into one bar-separated string and compared
 * with the row. An empty expected string means that the reading must raise JsonTypeError; this
 * cannot clash with a real result, because the joined text has its bars even when the fields are
 * blank.
 */
#include "app/models/gurus.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;

class GurusTest : public QObject {
    Q_OBJECT
private slots:
    void guru_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("read"); // display name|as of|assets|holdings|positions
        QTest::newRow("blank short name shows the name")
            << R"({"name":" Warren Fund ","short_name":"  ","latest_year":2024})"
            << "Warren Fund||—|0|0";
        // The quarter label needs both a year and a quarter, and the year may come as text.
        // 1.25e12, also sent as text, is scaled to $1.25T.
        QTest::newRow("year as text")
            << R"({"name":"N","short_name":" Short ","latest_year":"2024","latest_quarter":4,
                   "aum_approx":"1.25e12"})"
            << "Short|Q4 2024|$1.25T|0|0";
        // 2024.0 is not taken as a year even though its value is whole, so the quarter label is
        // empty.
        QTest::newRow("fractional year is absent")
            << R"({"latest_year":2024.0,"latest_quarter":"1","aum_approx":3.5e11})"
            << "||$350.00B|0|0";
        QTest::newRow("positions default to the holdings")
            << R"({"holdings":[{"symbol":"a"},{"symbol":"b"}],"trades":[]})"
            << "||—|2|2";
        // A sent 0 wins over the list size of 2; only an absent total falls back to counting the
        // holdings.
        QTest::newRow("zero positions kept")
            << R"({"holdings":[{"symbol":"a"},{"symbol":"b"}],"holdings_total":0})"
            << "||—|2|0";
        // A summary that is not an object is ignored, but inside a summary object a wrong type
        // fails, as the new_buys row shows.
        QTest::newRow("summary that is not an object") << R"({"portfolio_summary":"x"})"
                                                       << "||—|0|0";
        // One entry that is not an object fails the whole guru instead of being skipped.
        QTest::newRow("holdings with a string") << R"({"holdings":[{"symbol":"a"},"b"]})"
                                                << "";
        QTest::newRow("trades not a list") << R"({"trades":{"symbol":"a"}})"
                                           << "";
        QTest::newRow("positions as text") << R"({"holdings_total":"3"})"
                                           << "";
        QTest::newRow("slug") << R"({"slug":5})"
                              << "";
        QTest::newRow("summary count as text") << R"({"portfolio_summary":{"new_buys":"2"}})"
                                               << "";
        QTest::newRow("holding name") << R"({"holdings":[{"security_name":5}]})"
                                      << "";
    }

    void guru()
    {
        QFETCH(QString, document);
        QFETCH(QString, read);
        const json::Object object = test::jsonObject(document);
        if (read.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, Guru::fromJson(object));
            // Stops here, since reading the same document again below would throw outside the
            // check.
            return;
        }
        const Guru guru = Guru::fromJson(object);
        QCOMPARE(QStringList({guru.displayName(), guru.asOfQuarter(), guru.aumFormatted(),
                                 QString::number(guru.holdings().size()),
                                 QString::number(guru.holdingsTotal())})
                     .join(QLatin1Char('|')),
            read);
    }

    // Figures that cannot be read do not fail a holding: the text x leaves the market value
    // absent, and a list for shares is tolerated. The symbol is trimmed and upper-cased, while the
    // action keeps its case.
    void holding()
    {
        const GuruHolding holding = GuruHolding::fromJson(test::jsonObject(
            R"({"symbol":" brk.b ","market_value":"x","weight_pct":"2.5","shares":[1],
                "action":"Add"})"));
        QCOMPARE(holding.symbol(), QStringLiteral("BRK.B"));
        QVERIFY(!holding.marketValue());
        QCOMPARE(holding.weightPct(), 2.5);
        QCOMPARE(holding.action(), QStringLiteral("Add"));
    }

    void consensusStock_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("read"); // symbol|name|count|names
        // With no name sent the symbol stands in, and with no count the four list entries are
        // counted, null included as empty text. Entries are not trimmed, and 2.0 keeps its
        // fraction.
        QTest::newRow("name and count from the rest")
            << R"({"symbol":" aapl ","guru_names":[7,"A ",null,2.0]})"
            << "AAPL|AAPL|4|7,A ,,2.0";
        // A sent count is cut to a whole number, 2.7 to 2, and need not agree with the single name
        // listed.
        QTest::newRow("name trimmed, count as sent")
            << R"({"symbol":"x","security_name":" X Corp ","guru_count":2.7,"guru_names":["a"]})"
            << "X|X Corp|2|a";
        QTest::newRow("names not a list") << R"({"guru_names":"a"})"
                                          << "";
        QTest::newRow("count as text") << R"({"guru_count":"3"})"
                                       << "";
        QTest::newRow("symbol") << R"({"symbol":1})"
                                << "";
    }

    void consensusStock()
    {
        QFETCH(QString, document);
        QFETCH(QString, read);
        const json::Object object = test::jsonObject(document);
        if (read.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, ConsensusStock::fromJson(object));
            return;
        }
        const ConsensusStock stock = ConsensusStock::fromJson(object);
        QCOMPARE(
            QStringList({stock.symbol(), stock.securityName(), QString::number(stock.guruCount()),
                            stock.guruNames().join(QLatin1Char(','))})
                .join(QLatin1Char('|')),
            read);
    }

    void consensusPayload()
    {
        const ConsensusPayload payload = ConsensusPayload::fromJson(test::jsonObject(
            R"({"as_of_label":"Q4 2024","total_gurus":12,
                "consensus_stocks":[{"symbol":"a","total_market_value":"1e9"},{"symbol":"b"}]})"));
        QCOMPARE(payload.asOfLabel(), QStringLiteral("Q4 2024"));
        QCOMPARE(payload.totalGurus(), 12);
        QCOMPARE(payload.consensusStocks().size(), 2);
        QCOMPARE(payload.consensusStocks().first().totalMarketValue(), 1e9);

        // The first document has a valid stock before the bad entry, so a reader that kept the
        // good part of a list would be caught.
        for (const char *broken : {R"({"consensus_stocks":[{"symbol":"a"},"b"]})",
                 R"({"consensus_stocks":{}})", R"({"total_gurus":"4"})", R"({"as_of_label":1})"}) {
            QVERIFY_THROWS_EXCEPTION(
                json::JsonTypeError, ConsensusPayload::fromJson(test::jsonObject(broken)));
        }

        const ConsensusPayload &none = ConsensusPayload::empty();
        QVERIFY(none.asOfLabel().isEmpty());
        QCOMPARE(none.totalGurus(), 0);
        QVERIFY(none.consensusStocks().isEmpty());
    }
};

ORVEX_TEST_MAIN(GurusTest)
#include "tst_gurus.moc"
