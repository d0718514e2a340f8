/*
 * Checks how commodity quotes and snapshots are read from JSON, and where the reader is lenient
 * and where strict. Wrong kinds at the top level read as empty, while wrong types inside a
 * category or benchmark mostly throw JsonTypeError. The snapshot test also pins how series points
 * are filtered, moved to UTC midnight and sorted by date.
 */
#include "app/models/commodities.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

QDateTime utc(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC);
}

} // namespace

class CommoditiesTest : public QObject {
    Q_OBJECT
private slots:
    void quote()
    {
        const CommodityQuote quote = CommodityQuote::fromJson(jsonObject(R"({
            "symbol": " clusd ", "name": null, "tradeMonth": "Jun", "unit": "  ",
            "short_name": " Crude ", "change_percent": "n/a", "changePercent": 1,
            "price": "78.1", "price_avg_200": 70})"));
        QCOMPARE(quote.symbol, "CLUSD");
        // A null name falls back to the symbol as sent, spaces and lower case included, not to the
        // normalised "CLUSD".
        QCOMPARE(quote.name, " clusd ");
        QCOMPARE(quote.tradeMonth, std::optional<QString>("Jun"));
        QVERIFY(!quote.unit && !quote.currency);
        QCOMPARE(quote.shortName, std::optional<QString>("Crude"));
        // change_percent is present but unreadable, and that settles the result: the changePercent
        // alias with its 1 is not tried.
        QVERIFY(!quote.changePercent);
        QCOMPARE(quote.price, std::optional<double>(78.1));
        QCOMPARE(quote.priceAvg200, std::optional<double>(70));
    }

    void snapshot()
    {
        const CommoditiesSnapshot snapshot = CommoditiesSnapshot::fromJson(jsonObject(R"({
            "as_of": "2024-03-01T16:00:00-05:00",
            "categories": [{"name": "Energy", "commodities": [{"symbol": "cl"}, {"symbol": " "}]},
                           "skipped"],
            "benchmarks": [
                {"symbol": " wti ", "series": [
                    {"date": "2024-03-01T23:30:00-05:00", "close": 80},
                    {"date": "2024-03-01", "close": "78.1"},
                    {"date": "2024-02-28 12:00", "close": 77},
                    {"date": "yesterday", "close": 1}, {"date": 20240301, "close": 1},
                    {"date": "2024-02-27", "close": "n/a"}, 5]},
                {"symbol": "  ", "series": []},
                {"symbol": "brent", "series": "none"}, 3]})"));
        QCOMPARE(snapshot.asOf, std::optional<QDateTime>(utc(2024, 3, 1, 21)));
        QCOMPARE(snapshot.categories.size(), 1);
        QCOMPARE(snapshot.categories[0].commodities.size(), 1);
        QCOMPARE(snapshot.categories[0].commodities[0].symbol, "CL");
        QCOMPARE(snapshot.benchmarks.size(), 2);
        const CommodityBenchmark &wti = snapshot.benchmarks[0];
        QCOMPARE(wti.symbol, "WTI");
        // Seven entries leave three: the unreadable date, the numeric date, the unreadable close
        // and the bare 5 are dropped.
        QCOMPARE(wti.series.size(), 3);
        // Points come out in ascending date order, so the third one sent is first here, with its
        // 12:00 cut to midnight.
        QCOMPARE(wti.series[0].date, utc(2024, 2, 28));
        QCOMPARE(wti.series[1].date, utc(2024, 3, 1));
        QCOMPARE(wti.series[1].close, 78.1);
        // 23:30 at -05:00 is 04:30 UTC on 2 March, so the day must be taken after conversion to
        // UTC.
        QCOMPARE(wti.series[2].date, utc(2024, 3, 2));
        // QDateTime equality compares instants, so a local time for the same moment would pass the
        // checks above; the time spec needs its own.
        QCOMPARE(wti.series[2].date.timeSpec(), Qt::UTC);
        // "brent" keeps its place although its series is text, whereas the blank symbol before it
        // drops the whole benchmark.
        QVERIFY(snapshot.benchmarks[1].series.isEmpty());
    }

    void lenientTopLevel_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("nothing") << "{}";
        QTest::newRow("wrong kinds")
            << R"({"categories": {}, "benchmarks": "x", "as_of": 1709326800})";
        QTest::newRow("unparsable time") << R"({"as_of": "soon"})";
    }

    void lenientTopLevel()
    {
        QFETCH(QString, json);
        const CommoditiesSnapshot snapshot = CommoditiesSnapshot::fromJson(jsonObject(json));
        QVERIFY(snapshot.categories.isEmpty() && snapshot.benchmarks.isEmpty() && !snapshot.asOf);
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("commodities not a list") << R"({"categories": [{"commodities": "x"}]})";
        // A non-object in commodities throws, while one directly in categories is skipped, as
        // snapshot() shows.
        QTest::newRow("commodity not an object") << R"({"categories": [{"commodities": [1]}]})";
        QTest::newRow("category name a number") << R"({"categories": [{"name": 1}]})";
        // The valid symbol matters: a commodity with a blank one is dropped, which could hide the
        // type error in currency.
        QTest::newRow("commodity currency a bool")
            << R"({"categories": [{"commodities": [{"symbol": "A", "currency": true}]}]})";
        QTest::newRow("benchmark symbol a number") << R"({"benchmarks": [{"symbol": 1}]})";
    }

    void wrongTypesFail()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, CommoditiesSnapshot::fromJson(jsonObject(json)));
    }
};

ORVEX_TEST_MAIN(CommoditiesTest)
#include "tst_commodities.moc"
