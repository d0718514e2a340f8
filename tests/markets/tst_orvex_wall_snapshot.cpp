/*
 * Feeds small JSON documents to the wall's parser and checks what it keeps, drops, clamps or
 * replaces with a default. The documents are turned into objects by `jsonObject` and read by the
 * `fromJson` functions, with no backend, window or event loop involved. Together the cases fix one
 * rule: a faulty value costs only itself or its own entry, and the rest of the answer is still
 * read. They also fix which changes alter the fingerprint, the value by which two answers are
 * compared.
 */
#include "app/markets/wall/orvex_wall_snapshot.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

// Addresses in the JSON documents below escape their slashes: the Qt code generator reads "//"
// in a raw string as the start of a comment.
namespace {

OrvexWallSnapshot wallOf(const QString &document)
{
    return OrvexWallSnapshot::fromJson(jsonObject(document));
}

// Makes a missing text visible in a comparison and keeps it apart from an empty one, which would
// come back as "".
QString wallOrNone(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("<none>"));
}

} // namespace

class OrvexWallSnapshotTest : public QObject {
    Q_OBJECT
private slots:
    void anEmptyAnswerReadsAsAnEmptyClosedWall()
    {
        // A missing key must never fail the parse: lists are empty, the market counts as closed,
        // and the title and both intervals take their defaults.
        const OrvexWallSnapshot wall = wallOf(QStringLiteral("{}"));
        QVERIFY(wall.indexes.rows.isEmpty() && wall.movers.isEmpty() && wall.earnings.isEmpty());
        QVERIFY(wall.events.isEmpty() && !wall.anyStale());
        QCOMPARE(wall.market.statusLabel(), QStringLiteral("Market closed"));
        QCOMPARE(wall.favorites.title, QStringLiteral("Popular stocks"));
        QCOMPARE(wall.pollOpenSeconds, 10);
        QCOMPARE(wall.pollClosedSeconds, 60);
    }

    void pollIntervals_data()
    {
        QTest::addColumn<QString>("polls");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("closed");
        // Numbers are pulled into range, not refused: the open interval is at least 2 seconds, the
        // closed one between 10 and 900. So 1 becomes 2 and 5000 becomes 900.
        QTest::newRow("clamped low and high") << "{\"open\": 1, \"closed\": 5000}" << 2 << 900;
        QTest::newRow("zero and too short") << "{\"open\": 0, \"closed\": 5}" << 2 << 10;
        // Fractions are cut off: 12.7 gives 12. The negative value falls below the lower limit and
        // ends at 10.
        QTest::newRow("fraction truncated") << "{\"open\": 12.7, \"closed\": -3.9}" << 12 << 10;
        // What isn't a number is treated as missing and gives the default, 10 or 60, instead of a
        // limit. The absent "closed" goes the same way.
        QTest::newRow("numeric text is no number") << "{\"open\": \"15\"}" << 10 << 60;
        QTest::newRow("not an object") << "[5, 20]" << 10 << 60;
    }

    void pollIntervals()
    {
        QFETCH(QString, polls);
        QFETCH(int, open);
        QFETCH(int, closed);
        // The text is inserted without quotes, so a row can supply any JSON value, such as the
        // array in the last one.
        const OrvexWallSnapshot wall = wallOf(QStringLiteral("{\"poll_seconds\": %1}").arg(polls));
        QCOMPARE(wall.pollOpenSeconds, open);
        QCOMPARE(wall.pollClosedSeconds, closed);
    }

    void fingerprintIgnoresOnlyTheTimeStamps_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        // Each row differs from the base document in the test below in one respect. Here it is
        // "as_of", which may change without making the wall look new.
        QTest::newRow("as_of") << "{\"as_of\":\"b\",\"market\":{\"clock_et\":\"1\",\"x\":1},"
                                  "\"columns\":{\"p\":1},\"signed_in\":true}"
                               << true;
        QTest::newRow("clock") << "{\"as_of\":\"a\",\"market\":{\"clock_et\":\"2\",\"x\":1},"
                                  "\"columns\":{\"p\":1},\"signed_in\":true}"
                               << true;
        QTest::newRow("price") << "{\"as_of\":\"a\",\"market\":{\"clock_et\":\"1\",\"x\":1},"
                                  "\"columns\":{\"p\":2},\"signed_in\":true}"
                               << false;
        // A key counts even if the wall's own types don't read it: the fingerprint covers the
        // answer, not the parsed fields.
        QTest::newRow("unread key") << "{\"as_of\":\"a\",\"market\":{\"clock_et\":\"1\",\"x\":1},"
                                       "\"columns\":{\"p\":1},\"signed_in\":false}"
                                    << false;
        // Within "market" only "clock_et" is left out; any other member there still counts.
        QTest::newRow("market key") << "{\"as_of\":\"a\",\"market\":{\"clock_et\":\"1\",\"x\":2},"
                                       "\"columns\":{\"p\":1},\"signed_in\":true}"
                                    << false;
        // The same members in another order give another fingerprint, so the order sent is part of
        // it. The cost of such a difference is one needless rebuild, not a missed change.
        QTest::newRow("key order") << "{\"as_of\":\"a\",\"market\":{\"clock_et\":\"1\",\"x\":1},"
                                      "\"signed_in\":true,\"columns\":{\"p\":1}}"
                                   << false;
        QTest::newRow("number as text")
            << "{\"as_of\":\"a\",\"market\":{\"clock_et\":\"1\",\"x\":1},"
               "\"columns\":{\"p\":\"1\"},\"signed_in\":true}"
            << false;
    }

    void fingerprintIgnoresOnlyTheTimeStamps()
    {
        QFETCH(QString, other);
        QFETCH(bool, same);
        const QString base = QStringLiteral("{\"as_of\":\"a\",\"market\":{\"clock_et\":\"1\","
                                            "\"x\":1},\"columns\":{\"p\":1},\"signed_in\":true}");
        // Compares the two results with the expected flag, so one check serves the equal and the
        // unequal rows.
        QCOMPARE(wallOf(base).fingerprint == wallOf(other).fingerprint, same);
        // As if the time stamps had not been sent.
        QCOMPARE(wallOf(base).fingerprint,
            wallOf(
                QStringLiteral("{\"market\":{\"x\":1},\"columns\":{\"p\":1},\"signed_in\":true}"))
                .fingerprint);
    }

    void exchangeClockAndState_data()
    {
        QTest::addColumn<QString>("market");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label");
        // 9 hours, 30 minutes and 5 seconds are 32400 + 1800 + 5 = 34205 seconds since midnight.
        // The hour may have one digit.
        QTest::newRow("short hour")
            << "{\"clock_et\": \"9:30:05\", \"is_open\": true}" << 34205 << "Market open";
        // A clock without seconds is not read at all, rather than taken as 09:30:00. The -1 stands
        // for "no clock" and can't be mistaken for a time, as those run from 0 to 86399.
        QTest::newRow("no seconds") << "{\"clock_et\": \"09:30\"}" << -1 << "Market closed";
        QTest::newRow("zone after") << "{\"clock_et\": \"23:59:59 EST\", \"closure_reason\": "
                                       "\"after_hours\"}"
                                    << 86399 << "After hours";
        // Staleness outranks the rest: with old data even "is_open" can't be relied on, so the
        // label says neither open nor closed.
        QTest::newRow("stale first")
            << "{\"stale\": true, \"is_open\": true}" << -1 << "Market status unavailable";
        QTest::newRow("holiday") << "{\"closure_reason\": \"holiday\", \"holiday_name\": "
                                    "\"Juneteenth\"}"
                                 << -1 << "Juneteenth";
        QTest::newRow("unnamed holiday")
            << "{\"closure_reason\": \"holiday\"}" << -1 << "Market holiday";
        // Only the JSON value true means open. The text "yes" doesn't, so the closure reason
        // decides the label.
        QTest::newRow("weekend, open is not true") << "{\"closure_reason\": \"weekend\", "
                                                      "\"is_open\": \"yes\"}"
                                                   << -1 << "Weekend";
    }

    void exchangeClockAndState()
    {
        QFETCH(QString, market);
        QFETCH(int, seconds);
        QFETCH(QString, label);
        const OrvexWallMarket read = OrvexWallMarket::fromJson(jsonObject(market));
        QCOMPARE(read.clockSeconds().value_or(-1), seconds);
        QCOMPARE(read.statusLabel(), label);
    }

    void rowsAndHeadlinesAreReadLeniently()
    {
        const OrvexWallSnapshot wall = wallOf(QStringLiteral(R"({"columns": {
            "indexes": {"rows": [
                {"symbol": "", "name": "empty"}, {"name": "none"}, 7,
                {"symbol": "SPX", "kind": "index", "price": "5000", "change_percent": 0.5,
                 "intraday": [{"t": "2024-01-02T14:30:00Z", "p": 1}, {"t": "later", "p": 2},
                              {"t": "2024-01-02T10:31:00-05:00", "p": 3}]},
                {"symbol": "NDX", "intraday": [{"t": "2024-01-02T14:30:00Z", "p": 1}]}]},
            "favorites": {"title": "", "stale": 1, "personalized": true},
            "market_news": {"articles": [
                {"title": "", "url": "https:\/\/a.example/1"},
                {"title": "Kept", "url": "ftp:\/\/x", "symbol": "", "summary": "  ",
                 "image": " https:\/\/img.example/a.png ", "published": "nope"},
                {"title": "Relative picture", "image": "/a.png", "summary": " Teaser "},
                {"title": "Plain picture", "image": "http:\/\/img.example/a.png"}]}}})"));
        // Of five entries two are left: the empty symbol, the missing symbol and the bare 7 are
        // dropped.
        QCOMPARE(wall.indexes.rows.size(), 2);
        const OrvexWallRow &spx = wall.indexes.rows[0];
        // The price came as text and so is missing, but the row stays and its change is still
        // read.
        QCOMPARE(spx.price, std::nullopt);
        QCOMPARE(spx.changePercent, 0.5);
        // A row of kind "index" has no stock page to open.
        QVERIFY(!spx.opensStock());
        // The point with the time "later" is dropped and the other two stay. Times are converted
        // to UTC, so 10:31 at five hours behind becomes 15:31.
        QCOMPARE(spx.intraday->size(), 2);
        QCOMPARE(spx.intraday->at(1).t, QDateTime(QDate(2024, 1, 2), QTime(15, 31), Qt::UTC));
        // A single point draws no line, so the whole series counts as missing.
        QCOMPARE(wall.indexes.rows[1].intraday, std::nullopt);
        QCOMPARE(wall.favorites.title, QStringLiteral("Popular stocks"));
        // "stale" was sent as 1, which isn't the JSON value true and so leaves the flag off.
        QVERIFY(!wall.favorites.stale && wall.favorites.personalized);

        const QList<OrvexWallArticle> &articles = wall.marketNews.articles;
        // An article needs a title, so the first of the four is dropped and the indexes below
        // start at "Kept".
        QCOMPARE(articles.size(), 3);
        // The article's address is taken as sent, whatever its scheme; the stricter rule applies
        // to pictures.
        QCOMPARE(articles[0].url, QStringLiteral("ftp://x"));
        QCOMPARE(wallOrNone(articles[0].symbol), QStringLiteral("<none>"));
        // A summary of spaces only is trimmed to nothing and counts as missing.
        QCOMPARE(wallOrNone(articles[0].summary), QStringLiteral("<none>"));
        QCOMPARE(wallOrNone(articles[0].image), QStringLiteral("https://img.example/a.png"));
        QCOMPARE(articles[0].published, std::nullopt);
        // Pictures need a full https address: this relative one and the plain http one further
        // down are refused, while the https one above is kept without the spaces around it.
        QCOMPARE(wallOrNone(articles[1].image), QStringLiteral("<none>"));
        QCOMPARE(wallOrNone(articles[1].summary), QStringLiteral("Teaser"));
        QCOMPARE(wallOrNone(articles[2].image), QStringLiteral("<none>"));
    }

    void earningsAndEventsKeepTheirDays()
    {
        const OrvexWallSnapshot wall = wallOf(QStringLiteral(R"({"columns": {
            "earnings": {"days": [{"date": "2024-03-04", "remaining": 25.9, "next_offset": 10,
                                   "entries": [{"symbol": "ACME", "market_cap": 2.4e12,
                                                "time": "bmo"}, {"name": "no symbol"}]},
                                  {"date": "2024-03-05"}, "not a day"]},
            "events": {"days": [{"date": "2024-03-04", "entries": [
                {"kind": "earnings", "title": "Dropped kind"},
                {"kind": "split", "title": ""},
                {"kind": "split", "title": "Reverse", "ratio": "1-for-8"}]},
                {"date": "2024-03-05", "entries": [{"kind": "ipo"}]}]}}})"));
        const QList<OrvexWallEarningsDay> &days = wall.earnings.days;
        // The bare text in the list is dropped, but the second day stays although it has no
        // entries.
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].entries.size(), 1);
        // Cut off, not rounded: 25.9 gives 25.
        QCOMPARE(days[0].remaining, 25);
        QCOMPARE(days[0].nextOffset, 10);
        QCOMPARE(days[0].entries[0].marketCap, 2.4e12);
        QCOMPARE(days[1].remaining, 0);
        QCOMPARE(wall.events.days.size(), 2);
        // Two of three entries go: one for its kind, one for its empty title.
        QCOMPARE(wall.events.days[0].entries.size(), 1);
        QVERIFY(wall.events.days[0].entries[0].isReverseSplit());
        QVERIFY(wall.events.days[1].entries.isEmpty());
        // One entry on any day is enough for the column to count as filled.
        QVERIFY(!wall.events.isEmpty());

        const OrvexWallEvents dropped = OrvexWallEvents::fromJson(jsonObject(
            QStringLiteral(R"({"days": [{"date": "d", "entries": [{"kind": "ipo"}]}]})")));
        QCOMPARE(dropped.days.size(), 1);
        // Emptiness is judged by entries, not days: the day remains, but its only entry had no
        // title and was dropped.
        QVERIFY(dropped.isEmpty());
    }

    void reverseSplits_data()
    {
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<bool>("reverse");
        // Reverse means that the first number is smaller than the second: 1 new share for 10 old
        // ones, while 3-for-2 and 4-for-1 hand out more.
        QTest::newRow("1-for-10") << "1-for-10" << true;
        QTest::newRow("spaces") << " 1 -for- 8 " << true;
        QTest::newRow("forward") << "3-for-2" << false;
        QTest::newRow("4-for-1") << "4-for-1" << false;
        // The text must split into exactly two parts, so this isn't read as 1 for 10 with
        // something left over.
        QTest::newRow("three parts") << "1-for-10-for-2" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("words") << "one-for-ten" << false;
    }

    void reverseSplits()
    {
        QFETCH(QString, ratio);
        QFETCH(bool, reverse);
        // Built directly, without JSON, so the check covers the ratio alone and not the parser's
        // rules on titles.
        const OrvexWallEvent split {.kind = QStringLiteral("split"), .ratio = ratio};
        QCOMPARE(split.isReverseSplit(), reverse);
    }
};

// The test class is declared in a .cpp, so the generated .moc has to be included in the same file,
// after the class.
ORVEX_TEST_MAIN(OrvexWallSnapshotTest)
#include "tst_orvex_wall_snapshot.moc"
