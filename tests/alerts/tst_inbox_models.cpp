/*
 * Checks how alert JSON and stored channel preferences become values, and how a newly fetched page
 * joins alerts that are already loaded. A slot with a _data partner runs once per row of that
 * table and fetches the columns by name. The slots share only the constant row and the two list
 * helpers, so no order between them matters. A bad value has one of three effects in these tests:
 * the row is dropped, the field is left empty or zero, or a default takes its place.
 */
#include "app/alerts/alert_channels.h"
#include "app/alerts/inbox_merge.h"
#include "app/alerts/inbox_models.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// The empty title still counts as text, so this row must be accepted, while a missing or numeric
// title is refused below. It also serves as the good first row of the page test.
const QString validRow
    = QStringLiteral(R"({"id": 7, "title": "", "created_at": "2026-12-01T14:30:00Z"})");

QList<qint64> idsOf(const InboxPage &page)
{
    QList<qint64> ids;
    for (const InboxAlert &alert : page.items)
        ids.append(alert.id);
    return ids;
}

// Alerts `to` down to `from`.
QList<InboxAlert> alertsFrom(qint64 to, qint64 from)
{
    // Counts down because the lists put the highest id first: alertsFrom(125, 76) gives 50 alerts,
    // starting with 125. If `to` is below `from`, the list stays empty. Only the id is filled in,
    // which is all the merge test compares.
    QList<InboxAlert> alerts;
    for (qint64 id = to; id >= from; --id)
        alerts.append(InboxAlert {.id = id});
    return alerts;
}

} // namespace

class InboxModelsTest : public QObject {
    Q_OBJECT
private slots:
    void alertRowsAreReadOrRejected_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("id"); // 0: rejected
        // The qint64 casts are needed because Qt Test checks the type of each value against its
        // column; a plain int would not fit a qint64 column.
        QTest::newRow("minimal") << validRow << qint64(7);
        // A fraction is cut off, not rounded, so 9.8 becomes 9 and not 10.
        QTest::newRow("fractional id truncated")
            << R"({"id": 9.8, "title": "t", "created_at": "2026-12-01"})" << qint64(9);
        QTest::newRow("id 0") << R"({"id": 0, "title": "t", "created_at": "2026-12-01"})"
                              << qint64(0);
        QTest::newRow("negative id")
            << R"({"id": -4, "title": "t", "created_at": "2026-12-01"})" << qint64(0);
        QTest::newRow("id as text")
            << R"({"id": "7", "title": "t", "created_at": "2026-12-01"})" << qint64(0);
        QTest::newRow("title not text")
            << R"({"id": 7, "title": 3, "created_at": "2026-12-01"})" << qint64(0);
        QTest::newRow("title missing") << R"({"id": 7, "created_at": "2026-12-01"})" << qint64(0);
        // An alert needs a readable creation time, so the whole row is refused here. An unreadable
        // read_at only leaves that one field empty, as the next test shows.
        QTest::newRow("created_at unreadable")
            << R"({"id": 7, "title": "t", "created_at": "yesterday"})" << qint64(0);
        QTest::newRow("created_at missing") << R"({"id": 7, "title": "t"})" << qint64(0);
        QTest::newRow("not an object") << "[7]" << qint64(0);
    }
    void alertRowsAreReadOrRejected()
    {
        QFETCH(QString, row);
        QFETCH(qint64, id);
        const std::optional<InboxAlert> alert = InboxAlert::tryParse(test::jsonValue(row));
        QCOMPARE(alert ? alert->id : 0, id);
    }

    void optionalAlertFieldsAndReadMark()
    {
        // Bad optional fields must not cost the alert: the empty symbol, the numeric web_url and
        // the unreadable read_at become nullopt, and the missing body becomes an empty string.
        const auto sparse = InboxAlert::tryParse(test::jsonValue(
            R"({"id": 3, "title": "Up", "created_at": "2026-12-01T09:00:00Z", "kind": "",
                "symbol": "", "web_url": 5, "read_at": "soon"})"));
        QVERIFY(sparse);
        QCOMPARE(sparse->kind, QString());
        QCOMPARE(sparse->body, QString());
        QCOMPARE(sparse->symbol, std::nullopt);
        QCOMPARE(sparse->webUrl, std::nullopt);
        QCOMPARE(sparse->readAt, std::nullopt);

        const auto full = InboxAlert::tryParse(test::jsonValue(
            R"({"id": 4, "title": "New high", "created_at": "2026-12-01T09:00:00Z", )"
            R"("kind": "week52_high", "body": "b", "symbol": "NVLX", "link": "/stock/NVLX", )"
            "\"web_url\": \"https://example.com/a\", \"read_at\": \"2026-12-02T10:00:00Z\"}"));
        QVERIFY(full);
        QCOMPARE(full->kind, QStringLiteral("week52_high"));
        QCOMPARE(full->symbol, QStringLiteral("NVLX"));
        QCOMPARE(full->link, QStringLiteral("/stock/NVLX"));
        QCOMPARE(placedInTime(*full->readAt), QDateTime(QDate(2026, 12, 2), QTime(10, 0), Qt::UTC));

        const QDateTime now(QDate(2026, 12, 3), QTime(8, 0), Qt::UTC);
        // asRead returns a changed copy, so the id and title can still be compared with those of
        // the original alert.
        const InboxAlert read = sparse->asRead(now);
        QCOMPARE(placedInTime(*read.readAt), now);
        QCOMPARE(read.id, sparse->id);
        QCOMPARE(read.title, sparse->title);
    }

    void pagesSkipBadRowsAndKeepOnlyPositiveCursors_data()
    {
        QTest::addColumn<QString>("nextBefore");
        QTest::addColumn<std::optional<qint64>>("cursor");
        QTest::newRow("positive") << "41" << std::optional<qint64>(41);
        QTest::newRow("fraction truncated") << "41.9" << std::optional<qint64>(41);
        QTest::newRow("zero") << "0" << std::optional<qint64>();
        QTest::newRow("negative") << "-3" << std::optional<qint64>();
        QTest::newRow("text") << "\"41\"" << std::optional<qint64>();
        QTest::newRow("null") << "null" << std::optional<qint64>();
    }
    void pagesSkipBadRowsAndKeepOnlyPositiveCursors()
    {
        QFETCH(QString, nextBefore);
        QFETCH(std::optional<qint64>, cursor);
        // nextBefore goes in as raw JSON, so "\"41\"" arrives as a text and is refused as a
        // cursor, while 41.9 is a number and becomes 41.
        const InboxPage page = InboxPage::fromJson(test::jsonObject(
            QStringLiteral(R"({"items": [%1, {"id": 0, "title": "x", "created_at": "2026-12-01"},
                "row", {"id": 5, "title": "y", "created_at": "2026-11-30"}],
                "next_before": %2})")
                .arg(validRow, nextBefore)));
        // Of the four items, the one with id 0 and the bare string are dropped; 7 and 5 keep the
        // order they had in the answer.
        QCOMPARE(idsOf(page), (QList<qint64> {7, 5}));
        QCOMPARE(page.nextBefore, cursor);
        // An object where the item list belongs gives an empty page rather than a failure.
        QVERIFY(InboxPage::fromJson(test::jsonObject(R"({"items": {"id": 1}})")).items.isEmpty());
    }

    void unreadCountsReadOnlyPositiveNumbers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("newestId");
        QTest::newRow("numbers") << R"({"count": 3, "newest_id": 120.7})" << qint64(3)
                                 << qint64(120);
        // The two fields are judged separately: the text "7" turns the count into 0, while
        // newest_id keeps its 9.
        QTest::newRow("count as text")
            << R"({"count": "7", "newest_id": 9})" << qint64(0) << qint64(9);
        QTest::newRow("negative and missing") << R"({"count": -2})" << qint64(0) << qint64(0);
    }
    void unreadCountsReadOnlyPositiveNumbers()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, count);
        QFETCH(qint64, newestId);
        const InboxUnread unread = InboxUnread::fromJson(test::jsonObject(answer));
        QCOMPARE(unread.count, count);
        QCOMPARE(unread.newestId, newestId);
    }

    void alertChannelsFallBackToDefaultsPerSwitch_data()
    {
        QTest::addColumn<QString>("value"); // empty: no stored value
        QTest::addColumn<bool>("priceMove");
        QTest::addColumn<bool>("allTimeHigh");
        QTest::addColumn<bool>("week52");
        QTest::newRow("none") << "" << true << true << false;
        QTest::newRow("not an object") << "\"on\"" << true << true << false;
        // A bare true is not read as a master switch; otherwise week52 would turn on instead of
        // keeping its default of false.
        QTest::newRow("in_app a boolean") << R"({"in_app": true})" << true << true << false;
        QTest::newRow("booleans") << R"({"in_app": {"price_move": false, "all_time_high": false,
            "week52": true}})" << false
                                  << false << true;
        // "FALSE" is understood in spite of its case and overrides the default of true. "yes" is
        // not understood, so week52 stays at false, and the missing all_time_high stays at true.
        QTest::newRow("texts in any case, other words default")
            << R"({"in_app": {"price_move": "FALSE", "week52": "yes"}})" << false << true << false;
        // Each number is the opposite of its switch's default, so reading 0 or 1 as a boolean
        // would show up as a wrong result.
        QTest::newRow("numbers default")
            << R"({"in_app": {"price_move": 0, "week52": 1}})" << true << true << false;
    }
    void alertChannelsFallBackToDefaultsPerSwitch()
    {
        QFETCH(QString, value);
        QFETCH(bool, priceMove);
        QFETCH(bool, allTimeHigh);
        QFETCH(bool, week52);
        const std::optional<json::Value> stored
            = value.isEmpty() ? std::nullopt : std::optional(test::jsonValue(value));
        // A null pointer stands for a preference that was never stored. Otherwise the pointer
        // refers to `stored`, which outlives the call.
        const AlertChannels channels = AlertChannels::fromPreference(stored ? &*stored : nullptr);
        QCOMPARE(channels, (AlertChannels {priceMove, allTimeHigh, week52}));
        // what is written back reads as the same channels
        const json::Value written = channels.toJson();
        QCOMPARE(AlertChannels::fromPreference(&written), channels);
    }

    void masterSwitchSetsEveryChannel()
    {
        const AlertChannels mixed {.priceMove = true, .allTimeHigh = false, .week52 = false};
        QCOMPARE(mixed.withInApp(true), (AlertChannels {true, true, true}));
        QCOMPARE(mixed.withInApp(false), (AlertChannels {false, false, false}));
        // The text is compared exactly, so the order of the keys counts too. It also shows that
        // the two withInApp calls left `mixed` unchanged.
        QCOMPARE(boost::json::serialize(mixed.toJson()),
            R"({"in_app":{"price_move":true,"all_time_high":false,"week52":false}})");
    }

    void aQuietPageKeepsTheOlderLoadedAlerts_data()
    {
        QTest::addColumn<qint64>("pageNewest");
        QTest::addColumn<qint64>("pageOldest"); // 0: an empty page
        QTest::addColumn<qint64>("firstKept"); // 0: none kept
        // The page holds 50 alerts, 125 to 76. Loaded alerts 120 to 76 are already in it, so 75 to
        // 1 are kept behind it, 125 in total.
        QTest::newRow("120 loaded, a newer page") << qint64(125) << qint64(76) << qint64(75);
        QTest::newRow("the page reaches past them") << qint64(170) << qint64(1) << qint64(0);
        // With an empty page nothing is kept, although 120 alerts were loaded: an empty newest
        // page means an empty list.
        QTest::newRow("an empty page") << qint64(0) << qint64(0) << qint64(0);
    }
    void aQuietPageKeepsTheOlderLoadedAlerts()
    {
        QFETCH(qint64, pageNewest);
        QFETCH(qint64, pageOldest);
        QFETCH(qint64, firstKept);
        const QList<InboxAlert> loaded = alertsFrom(120, 1);
        const InboxPage page {
            pageOldest ? alertsFrom(pageNewest, pageOldest) : QList<InboxAlert>(), 76};
        const InboxMerge merge = mergeNewestPage(loaded, page);
        QCOMPARE(merge.keepsCursor, firstKept != 0);
        // The loaded ids run down to 1 without gaps, so the first kept id is also the number of
        // kept alerts: 75 means 75, 74 and so on to 1.
        QCOMPARE(merge.items.size(), page.items.size() + firstKept);
        if (firstKept)
            QCOMPARE(merge.items.at(page.items.size()).id, firstKept);
    }
};

ORVEX_TEST_MAIN(InboxModelsTest)
#include "tst_inbox_models.moc"
