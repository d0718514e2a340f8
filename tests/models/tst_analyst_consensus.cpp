/*
 * Checks how analyst ratings and price targets are read from JSON: a snapshot of rating counts and
 * targets, a list of recent target changes, and whether a change still counts as new. Most tests
 * are tables whose rows hold a JSON text and the expected outcome. The outcome is mostly flattened
 * to one string, so a single comparison covers values, order and absence. Rows marked unreadable
 * must throw json::JsonTypeError, and their other columns are then ignored. Ages are measured from
 * one fixed moment, so the results don't depend on the machine's clock.
 */
#include "app/models/analyst_consensus.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Noon puts the limits at 2024-05-31T12:00:00Z for 30 days and 2024-06-23T12:00:00Z for seven
// days, which the boundary rows hit to the second.
const QDateTime kNow(QDate(2024, 6, 30), QTime(12, 0), Qt::UTC);

// A dash keeps an absent number apart from a real zero, which prints as "0".
QString optionalNumber(const std::optional<double> &value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Entries are joined in list order as company|target|previous, so comparing the text also checks
// the sorting. An empty list gives an empty string.
QString changesText(const QList<PriceTargetChange> &changes)
{
    QStringList parts;
    for (const PriceTargetChange &change : changes)
        parts << QStringLiteral("%1|%2|%3")
                     .arg(change.analystCompany(), optionalNumber(change.priceTarget()),
                         optionalNumber(change.previousPriceTarget()));
    return parts.join(QLatin1Char(';'));
}

} // namespace

class AnalystConsensusTest : public QObject {
    Q_OBJECT
private slots:
    void snapshot_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("readable");
        // Holds strong_buy,buy,hold,sell,strong_sell = total, or nothing when the analyst part is
        // absent.
        QTest::addColumn<QString>("counts");
        QTest::addColumn<bool>("hasRatings");
        QTest::addColumn<bool>("hasPriceTarget");
        QTest::addColumn<QString>("consensus");
        QTest::newRow("zero counts and null targets are empty")
            << R"({"analyst":{"strong_buy":0,"buy":0,"hold":0,"sell":0,"strong_sell":0},
                   "price_target":{"target_high":null,"target_low":null,
                                   "target_consensus":null,"target_median":null}})"
            << true << "0,0,0,0,0 = 0" << false << false << "-";
        // Halves round away from zero: 2.5 gives 3 and -1.5 gives -2. Null and missing counts give
        // 0, so the total is 3+4+0-2+0 = 5.
        QTest::newRow("rounded, numeric text and missing counts")
            << R"({"analyst":{"strong_buy":2.5,"buy":"4","hold":null,"sell":-1.5,
                   "consensus":" Buy "}})"
            << true << "3,4,0,-2,0 = 5" << true << false << "Buy";
        QTest::newRow("blank consensus is absent")
            << R"({"analyst":{"hold":1,"consensus":"  "},"price_target":{"target_median":"12.5"}})"
            << true << "0,0,1,0,0 = 1" << true << true << "-";
        // Each count is clamped to the largest qint64, and the sum must stay there instead of
        // overflowing.
        QTest::newRow("huge counts saturate the total")
            << R"({"analyst":{"strong_buy":1e300,"buy":1e300}})" << true
            << "9223372036854775807,9223372036854775807,0,0,0 = 9223372036854775807" << true
            << false << "-";
        // A part of the wrong type counts as missing, whereas a mistyped consensus or date inside
        // a part throws.
        QTest::newRow("parts that are not objects are absent")
            << R"({"analyst":"x","price_target":[1]})" << true << "" << false << false << "-";
        QTest::newRow("consensus of the wrong type")
            << R"({"analyst":{"consensus":5}})" << false << "" << false << false << "";
        QTest::newRow("date of the wrong type")
            << R"({"price_target":{"target_high":1,"updated_at":true}})" << false << "" << false
            << false << "";
    }

    void snapshot()
    {
        QFETCH(QString, document);
        QFETCH(bool, readable);
        QFETCH(QString, counts);
        QFETCH(bool, hasRatings);
        QFETCH(bool, hasPriceTarget);
        QFETCH(QString, consensus);
        const json::Object answer = test::jsonObject(document);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, ConsensusSnapshot::fromJson(answer));
            return;
        }
        const ConsensusSnapshot snapshot = ConsensusSnapshot::fromJson(answer);
        QString countsText;
        // An absent part leaves the text empty, which differs from five zero counts, written
        // "0,0,0,0,0 = 0".
        if (snapshot.analyst()) {
            QStringList parts;
            for (qint64 c : snapshot.analyst()->counts())
                parts << QString::number(c);
            countsText = parts.join(QLatin1Char(',')) + " = "
                + QString::number(snapshot.analyst()->total());
        }
        QCOMPARE(countsText, counts);
        QCOMPARE(snapshot.hasRatings(), hasRatings);
        QCOMPARE(snapshot.hasPriceTarget(), hasPriceTarget);
        QCOMPARE(snapshot.isEmpty(), !hasRatings && !hasPriceTarget);
        const std::optional<QString> word
            = snapshot.analyst() ? snapshot.analyst()->consensus() : std::nullopt;
        QCOMPARE(word.value_or("-"), consensus);
    }

    // The object has no counts, yet analyst() must still be set, since it is dereferenced
    // unchecked.
    void updatedAtIsRead()
    {
        const ConsensusSnapshot snapshot = ConsensusSnapshot::fromJson(
            test::jsonObject(R"({"analyst":{"updated_at":"2024-03-01T10:00:00Z"}})"));
        QCOMPARE(
            snapshot.analyst()->updatedAt(), QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC));
    }

    void recent_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("changes");
        // A blank company falls through to the publisher. The third object has none of the three
        // names and is dropped, as are 7 and "x", which aren't objects.
        QTest::newRow("firm, then publisher, then analyst")
            << R"([{"analyst_company":" ","news_publisher":"Pub","price_target":10,"published_date":"2024-06-29"},
                   {"analyst_name":"Ann","price_target":"11","published_date":"2024-06-28"},
                   {"price_target":12,"published_date":"2024-06-27"}, 7, "x"])"
            << true << "Pub|10|-;Ann|11|-";
        // The input is oldest first, so this checks sorting too. Names match regardless of case,
        // but each entry keeps its own spelling.
        QTest::newRow("same firm in capitals and same analyst, newest first")
            << R"([{"analyst_company":"ACME","analyst_name":"jo","price_target":100,"published_date":"2024-06-10"},
                   {"analyst_company":"Acme","analyst_name":"Jo","price_target":120,"published_date":"2024-06-20"}])"
            << true << "Acme|120|100;ACME|100|-";
        QTest::newRow("another named analyst is not previous")
            << R"([{"analyst_company":"Acme","analyst_name":"Jo","price_target":120,"published_date":"2024-06-20"},
                   {"analyst_company":"Acme","analyst_name":"Max","price_target":100,"published_date":"2024-06-10"}])"
            << true << "Acme|120|-;Acme|100|-";
        QTest::newRow("unnamed analyst matches any")
            << R"([{"analyst_company":"Acme","analyst_name":"Jo","price_target":120,"published_date":"2024-06-20"},
                   {"analyst_company":"Acme","price_target":100,"published_date":"2024-06-10"}])"
            << true << "Acme|120|100;Acme|100|-";
        // The May entry is 31 days old, so it isn't returned, yet it still supplies 90. The search
        // for a previous target must therefore run before old entries are discarded.
        QTest::newRow("old change still gives the previous target")
            << R"([{"analyst_company":"Acme","price_target":120,"published_date":"2024-06-20"},
                   {"analyst_company":"Acme","price_target":90,"published_date":"2024-05-30T12:00:00Z"}])"
            << true << "Acme|120|90";
        // The window excludes its own limit: the entry at 12:00:00 drops out and the one a second
        // later stays.
        QTest::newRow("exactly 30 days old is not recent")
            << R"([{"analyst_company":"Acme","price_target":90,"published_date":"2024-05-31T12:00:00Z"},
                   {"analyst_company":"Acme","price_target":91,"published_date":"2024-05-31T12:00:01Z"}])"
            << true << "Acme|91|90";
        // "n/a" gives no number, so the search for the previous target goes past that entry to 90.
        QTest::newRow("entries without a target are passed over")
            << R"([{"analyst_company":"Acme","price_target":120,"published_date":"2024-06-20"},
                   {"analyst_company":"Acme","price_target":"n/a","published_date":"2024-06-15"},
                   {"analyst_company":"Acme","price_target":90,"published_date":"2024-06-10"}])"
            << true << "Acme|120|90;Acme|90|-";
        // Unreadable date text is tolerated, and the undated entry ranks as older than the dated
        // one.
        QTest::newRow("no date is never returned but can be previous")
            << R"([{"analyst_company":"B","price_target":5,"published_date":"yesterday"},
                   {"analyst_company":"B","price_target":6,"published_date":"2024-06-29"}])"
            << true << "B|6|5";
        QTest::newRow("not a list") << R"({"analyst_company":"Acme"})" << true << "";
        // This entry has no target and would be passed over, yet its mistyped title must still
        // throw.
        QTest::newRow("title of the wrong type")
            << R"([{"analyst_company":"Acme","news_title":5}])" << false << "";
        QTest::newRow("date of the wrong type")
            << R"([{"analyst_company":"Acme","published_date":20240601}])" << false << "";
    }

    void recent()
    {
        QFETCH(QString, document);
        QFETCH(bool, readable);
        QFETCH(QString, changes);
        // Parsed as a plain value because most rows hold an array, which the object helper can't
        // return.
        const json::Value value = *json::parse(document.toStdString());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(
                json::JsonTypeError, PriceTargetChange::parseRecent(value, kNow));
            return;
        }
        QCOMPARE(changesText(PriceTargetChange::parseRecent(value, kNow)), changes);
    }

    void isNew_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("isNew");
        // The seven-day limit is inclusive, unlike the 30-day window, and a future date also
        // counts as new.
        QTest::newRow("exactly seven days") << "2024-06-23T12:00:00Z" << true;
        QTest::newRow("seven days and a second") << "2024-06-23T11:59:59Z" << false;
        QTest::newRow("in the future") << "2024-07-02T00:00:00Z" << true;
    }

    void isNew()
    {
        QFETCH(QString, published);
        QFETCH(bool, isNew);
        json::Array list;
        // The company and target are needed for parseRecent to keep the entry, and the dates in
        // the table all lie inside its window.
        list.emplace_back(json::Object {{"analyst_company", "Acme"}, {"price_target", 1},
            {"published_date", published.toStdString()}});
        const QList<PriceTargetChange> changes = PriceTargetChange::parseRecent(list, kNow);
        // QCOMPARE leaves the test on a mismatch, so first() is never called on an empty list.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().isNew(kNow), isNew);
    }
};

ORVEX_TEST_MAIN(AnalystConsensusTest)
#include "tst_analyst_consensus.moc"
