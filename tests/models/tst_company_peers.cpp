/*
 * Checks how a company's peer list is read from JSON and how live quotes are merged into it. The
 * describe overloads flatten the parsed data to one line of text, so a row can state the whole
 * expected result as a string. Peers come from a nested data object or from the top level, with
 * several key aliases per field. The merge tests apply PeerQuotes to the twoPeers fixture and
 * expect an empty optional when nothing changes.
 */
#include "app/models/company_peers.h"
#include "app/models/decimal_text.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

QString number(std::optional<double> value)
{
    // Tests presence, not the number, so a present 0 prints as a number and stays distinct from
    // the "-" of an absent value.
    return value ? shortestNumber(*value) : "-";
}

// symbol|name|marketCap|price|change|changePercent|priceCagr|peRatio
QString describe(const CompanyPeer &peer)
{
    return QStringList {peer.symbol(), peer.name(), number(peer.marketCap()), number(peer.price()),
        number(peer.change()), number(peer.changePercent()), number(peer.priceCagr()),
        number(peer.peRatio())}
        .join(u'|');
}

// symbol status confirmedEmpty asOf [peer; peer]
QString describe(const CompanyPeersData &data)
{
    QStringList peers;
    for (const CompanyPeer &peer : data.peers())
        peers.append(describe(peer));
    // Parts are joined with single spaces, so an empty symbol shows as a leading space and the
    // untrimmed status "pending " as a double space. Expected strings must keep both.
    return QStringList {data.symbol(), data.status(), data.confirmedEmpty() ? "empty" : "-",
        data.asOf().value_or("-"), "[" + peers.join("; ") + "]"}
        .join(u' ');
}

const char *const twoPeers = R"({"symbol": " aapl ", "data": {"peers": [
    {"symbol": "MSFT", "price": 10, "change": 1, "change_percent": 2, "market_cap": 100},
    {"symbol": "GOOG", "price": 20}]}})";

} // namespace

class CompanyPeersTest : public QObject {
    Q_OBJECT
private slots:
    void peersSection_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("data");
        QTest::newRow("pending, lower-cased, not trimmed")
            << R"({"status": "PENDING ", "symbol": "aapl", "data": {"peers": []}})"
            << "AAPL pending  - - []";
        // The flag inside data wins over the false at the top level.
        QTest::newRow("confirmed empty inside data")
            << R"({"data": {"peers": [], "confirmed_empty": true}, "confirmed_empty": false})"
            << " available empty - []";
        // An array under data is not an object, so the top level is read instead. The lone ticker
        // "x" becomes the symbol X and also stands in for the missing name.
        QTest::newRow("no data object: top level payload")
            << R"({"data": [1], "confirmed_empty": true, "peers": [{"ticker": "x"}]})"
            << " available empty - [X|X|-|-|-|-|-|-]";
        QTest::newRow("as of aliases") << R"({"as_of": "b", "source_timestamp": "a"})"
                                       << " available - a []";
        QTest::newRow("padded alias symbol, blank name")
            << R"({"peers": [{"peer_symbol": " brk.b ", "name": "   "}]})"
            << " available - - [BRK.B|BRK.B|-|-|-|-|-|-]";
        QTest::newRow("name aliases, trimmed")
            << R"({"peers": [{"symbol": "A", "peer_company_name": " A Co ", "name": "x"}]})"
            << " available - - [A|A Co|-|-|-|-|-|-]";
        // An empty first alias counts as present, so changePercent is not consulted and the
        // percent stays absent.
        QTest::newRow("empty first percent alias")
            << R"({"peers": [{"symbol": "A", "change_percent": "", "changePercent": 1}]})"
            << " available - - [A|A|-|-|-|-|-|-]";
        QTest::newRow("last aliases")
            << R"({"peers": [{"symbol": "A", "change_percentage": 2.5, "mktCap": "3e9",
                              "cagr": 0.12, "pe": 2024.0}]})"
            << " available - - [A|A|3000000000|-|-|2.5|0.12|2024]";
        QTest::newRow("non-objects skipped, symbol-less dropped")
            << R"({"peers": ["MSFT", 3, null, {"name": "No Symbol"}, {"symbol": " "},
                             {"symbol": "b"}]})"
            << " available - - [B|B|-|-|-|-|-|-]";
    }

    void peersSection()
    {
        QFETCH(QString, document);
        QFETCH(QString, data);
        QCOMPARE(describe(CompanyPeersData::fromJson(jsonObject(document))), data);
    }

    void wrongTypesFailTheReading_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("status number") << R"({"status": 1})";
        QTest::newRow("as_of number") << R"({"as_of": 1})";
        QTest::newRow("peers object") << R"({"data": {"peers": {}}})";
        QTest::newRow("peer name number") << R"({"peers": [{"symbol": "A", "company_name": 1}]})";
        QTest::newRow("peer ticker number") << R"({"peers": [{"ticker": 1}]})";
        QTest::newRow("quotes market_open text") << R"({"market_open": "yes"})";
    }

    void wrongTypesFailTheReading()
    {
        QFETCH(QString, document);
        const json::Object o = jsonObject(document);
        // One table serves two parsers, and this key picks between them: a row containing
        // market_open goes to PeerQuotes, any other to CompanyPeersData.
        if (o.contains("market_open"))
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, PeerQuotes::fromJson(o));
        else
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, CompanyPeersData::fromJson(o));
    }

    void applyQuotes_data()
    {
        QTest::addColumn<QString>("quotes");
        QTest::addColumn<QString>("data");
        QTest::newRow("no quote for any peer") << R"({"quotes": {"IBM": {"price": 1}}})"
                                               << "-";
        // The comparison is on parsed numbers, so 10.0 equals 10 and the text "1" equals 1, and no
        // merged copy is returned.
        QTest::newRow("quote equal to the peer")
            << R"({"quotes": {"MSFT": {"price": 10.0, "change": "1", "market_cap": 100}}})"
            << "-";
        QTest::newRow("quote without values") << R"({"quotes": {"MSFT": {"changePercent": 9}}})"
                                              << "-";
        // The key "msft" still finds MSFT. Its price goes from 10 to 11 while the change, percent
        // and market cap missing from the quote keep their values; the bare 5 for GOOG is ignored.
        QTest::newRow("new price only")
            << R"({"market_open": true, "quotes": {"msft": {"price": 11}, "GOOG": 5}})"
            << "AAPL available - - [MSFT|MSFT|100|11|1|2|-|-; GOOG|GOOG|-|20|-|-|-|-]";
        // Both keys normalise to GOOG, so 22 replaces 21 and order within the quotes object
        // decides.
        QTest::newRow("later key of the same symbol wins")
            << R"({"quotes": {" goog": {"price": 21}, "GOOG": {"price": 22, "change_percent": 1}}})"
            << "AAPL available - - [MSFT|MSFT|100|10|1|2|-|-; GOOG|GOOG|-|22|-|1|-|-]";
        QTest::newRow("quotes not an object") << R"({"quotes": [{"price": 1}]})"
                                              << "-";
    }

    void applyQuotes()
    {
        QFETCH(QString, quotes);
        QFETCH(QString, data);
        const CompanyPeersData peers = CompanyPeersData::fromJson(jsonObject(twoPeers));
        const std::optional<CompanyPeersData> merged
            = peers.applyQuotes(PeerQuotes::fromJson(jsonObject(quotes)));
        // "-" stands for an empty optional. It cannot clash with a real description, which always
        // contains brackets.
        QCOMPARE(merged ? describe(*merged) : "-", data);
    }
};

ORVEX_TEST_MAIN(CompanyPeersTest)
#include "tst_company_peers.moc"
