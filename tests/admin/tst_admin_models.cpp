/*
 * Pins down how the admin models read server answers, by handing short JSON texts to their
 * fromJson functions and comparing the fields. The recurring rule is tolerance: a value of the
 * wrong kind becomes zero, empty or missing, and list items that do not fit are dropped, while a
 * few fields throw JsonTypeError instead. Other tests cover the helpers that turn such fields into
 * text for the screens, such as times, counts, ages and audit entries. Nothing here needs a
 * session or a window.
 */
#include "app/admin/admin_client_flags.h"
#include "app/admin/admin_operations.h"
#include "app/admin/admin_users.h"
#include "app/admin/prompt_gaps.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

// Lets std::optional<QString> pass through QVariant, which is how QTest stores the columns of a
// data table.
Q_DECLARE_METATYPE(std::optional<QString>)

class AdminModelsTest : public QObject {
    Q_OBJECT
private slots:
    void counts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("lenient");
        QTest::addColumn<qint64>("numberOnly");
        QTest::newRow("numeric text") << R"("12")" << qint64(12) << qint64(0);
        // Fractions are cut, not rounded, so 12.9 gives 12. The same fraction as text is no whole
        // number and gives 0 in the next row.
        QTest::newRow("fraction") << "12.9" << qint64(12) << qint64(12);
        QTest::newRow("fractional text") << R"("12.9")" << qint64(0) << qint64(0);
        QTest::newRow("true") << "true" << qint64(0) << qint64(0);
        QTest::newRow("null") << "null" << qint64(0) << qint64(0);
    }

    // The operations records read counts leniently; the user list and flags take numbers only.
    void counts()
    {
        QFETCH(QString, value);
        QFETCH(qint64, lenient);
        QFETCH(qint64, numberOnly);
        QCOMPARE(AdminCacheResult::fromJson(jsonObject(R"({"deleted":)" + value + "}")).deleted,
            lenient);
        QCOMPARE(
            AdminUsersPage::fromJson(jsonObject(R"({"total":)" + value + "}")).total, numberOnly);
        QCOMPARE(AdminClientFlag::fromJson(jsonObject(R"({"override_count":)" + value + "}"))
                     .overrideCount,
            numberOnly);
    }

    void dashboardRowsAndSample_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("stats");
        QTest::addColumn<bool>("sample");
        QTest::newRow("stats as an object")
            << R"({"cache_stats":{"cache_type":"quote"}})" << 0 << false;
        // The text in the list is skipped and the object kept, so one bad item does not cost the
        // whole table.
        QTest::newRow("text and object")
            << R"({"cache_stats":["x",{"cache_type":"quote"}]})" << 1 << false;
        QTest::newRow("null sample") << R"({"host_latest":null})" << 0 << false;
        QTest::newRow("list sample") << R"({"host_latest":[]})" << 0 << false;
        QTest::newRow("object sample") << R"({"host_latest":{"load_1":"0.5"}})" << 0 << true;
    }

    void dashboardRowsAndSample()
    {
        QFETCH(QString, answer);
        QFETCH(int, stats);
        QFETCH(bool, sample);
        const AdminDashboard dashboard = AdminDashboard::fromJson(jsonObject(answer));
        QCOMPARE(dashboard.cacheStats.size(), stats);
        QCOMPARE(dashboard.hostLatest.has_value(), sample);
    }

    void hostSample()
    {
        // Numbers sent as text are read too, but "NaN" is refused and "1.5" does not fit a whole
        // number of seconds. Both leave the field unset rather than 0, so that it is not mistaken
        // for a reading.
        const AdminHostLatest latest = AdminHostLatest::fromJson(jsonObject(
            R"({"hostname":"h1","cpu_percent":"41.5","mem_percent":"NaN","load_1":2,"process_count":"212","uptime_seconds":"1.5"})"));
        QCOMPARE(latest.cpuPercent, std::optional<double>(41.5));
        QCOMPARE(latest.memPercent, std::nullopt);
        QCOMPARE(latest.load1, std::optional<double>(2));
        QCOMPARE(latest.processCount, std::optional<qint64>(212));
        QCOMPARE(latest.uptimeSeconds, std::nullopt);
    }

    void adminTime_data()
    {
        QTest::addColumn<std::optional<QString>>("raw");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<QString>("shown");
        // A time without a zone is read as UTC, not as local time; otherwise the shown hour would
        // shift with the machine's setting.
        QTest::newRow("no zone is UTC")
            << std::optional<QString>("2025-01-02T03:04:05") << false << "2025-01-02 03:04 UTC";
        QTest::newRow("offset") << std::optional<QString>("2025-01-02T03:04:05+02:00") << false
                                << "2025-01-02 01:04 UTC";
        QTest::newRow("seconds") << std::optional<QString>("2025-03-07T09:05:42Z") << true
                                 << "2025-03-07 09:05:42 UTC";
        // Text that cannot be read as a time is shown unchanged; the dash is kept for empty and
        // absent values.
        QTest::newRow("unreadable") << std::optional<QString>("soon") << false << "soon";
        QTest::newRow("empty") << std::optional<QString>("") << false << "—";
        QTest::newRow("none") << std::optional<QString>() << false << "—";
    }

    void adminTime()
    {
        QFETCH(std::optional<QString>, raw);
        QFETCH(bool, seconds);
        QFETCH(QString, shown);
        // The slot has the same name as the function it tests and hides it inside the class, so
        // the orvex:: prefix is needed. adminCount and adminAgeText below do the same.
        QCOMPARE(orvex::adminTime(raw, seconds), shown);
    }

    void adminCount_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("three digits") << qint64(999) << "999";
        QTest::newRow("four digits") << qint64(1000) << "1,000";
        QTest::newRow("millions") << qint64(1234567) << "1,234,567";
        QTest::newRow("negative") << qint64(-1234) << "-1,234";
    }

    void adminCount()
    {
        QFETCH(qint64, value);
        QFETCH(QString, shown);
        QCOMPARE(orvex::adminCount(value), shown);
    }

    void adminAgeText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("59 s") << 59 << "under a minute";
        // Ages are cut down to whole units: 3599 s is 59 min and 59 s, shown as 59 min. Hours go
        // on past one day and give way to days at 48 h.
        QTest::newRow("59 min 59 s") << 3599 << "59 min";
        QTest::newRow("47 h 59 min") << (47 * 3600 + 59 * 60) << "47 h";
        QTest::newRow("48 h") << 48 * 3600 << "2 days";
    }

    void adminAgeText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        QCOMPARE(orvex::adminAgeText(std::chrono::seconds(seconds)), shown);
    }

    void staleSamples_data()
    {
        QTest::addColumn<std::optional<QString>>("sampledAt");
        QTest::addColumn<bool>("stale");
        // Exactly 15 minutes before noon is still fresh; one second more is stale, and that row
        // also shows that a time without a zone is taken as UTC.
        QTest::newRow("15 min") << std::optional<QString>("2025-06-01T11:45:00Z") << false;
        QTest::newRow("15 min 1 s") << std::optional<QString>("2025-06-01T11:44:59") << true;
        QTest::newRow("unreadable") << std::optional<QString>("yesterday") << false;
        QTest::newRow("none") << std::optional<QString>() << false;
    }

    void staleSamples()
    {
        QFETCH(std::optional<QString>, sampledAt);
        QFETCH(bool, stale);
        const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(adminHostSampleIsStale(sampledAt, now), stale);
    }

    void auditEntryTexts_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("metadata");
        // Type and id are joined by a blank when both are there; a lone part stands by itself.
        // Empty metadata shows nothing rather than {}.
        QTest::newRow("empty object") << R"({"target_type":"user","target_id":"u-1","metadata":{}})"
                                      << "user u-1"
                                      << "";
        // Metadata is written out again in compact form with its keys in the order they came;
        // plain text further down is shown without quotes.
        QTest::newRow("object") << R"({"target_type":"cache","metadata":{"mode": "all", "n": 2}})"
                                << "cache"
                                << R"({"mode":"all","n":2})";
        QTest::newRow("list") << R"({"target_id":"7","metadata":[1, 2]})"
                              << "7"
                              << "[1,2]";
        QTest::newRow("text") << R"({"metadata":"as sent"})"
                              << ""
                              << "as sent";
        QTest::newRow("none") << "{}"
                              << ""
                              << "";
    }

    void auditEntryTexts()
    {
        QFETCH(QString, entry);
        QFETCH(QString, target);
        QFETCH(QString, metadata);
        const AdminAuditEntry read = AdminAuditEntry::fromJson(jsonObject(entry));
        QCOMPARE(read.target(), target);
        QCOMPARE(read.metadataText(), metadata);
    }

    void hostMetricsSameData_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        // The bucket has no zone and the CPU is a number here, while the reference has a Z and a
        // text. The two can still be equal because the parsed values are compared, not the JSON.
        const QString point = R"({"bucket":"2025-06-01T10:00:00","cpu_percent":30,"load_1":%1})";
        const QString answer
            = R"({"generated_at":"%1","hours":6,"latest":{"hostname":"h"},"series":[%2]})";
        QTest::newRow("only the generation time differs")
            << answer.arg("2025-06-01T12:00:01Z", point.arg("1.5")) << true;
        QTest::newRow("one load differs")
            << answer.arg("2025-06-01T12:00:00Z", point.arg("1.6")) << false;
        QTest::newRow("no sample") << R"({"hours":6,"series":[)" + point.arg("1.5") + "]}" << false;
    }

    void hostMetricsSameData()
    {
        QFETCH(QString, other);
        QFETCH(bool, same);
        const AdminHostMetrics metrics = AdminHostMetrics::fromJson(jsonObject(
            R"({"generated_at":"2025-06-01T12:00:00Z","hours":6,"latest":{"hostname":"h"},)"
            R"("series":[{"bucket":"2025-06-01T10:00:00Z","cpu_percent":"30","load_1":1.5}]})"));
        QCOMPARE(metrics.sameData(AdminHostMetrics::fromJson(jsonObject(other))), same);
        QVERIFY(!metrics.sameData(std::nullopt));
    }

    void topTickers()
    {
        const AdminTopTickers top = AdminTopTickers::fromJson(jsonObject(
            R"({"top_viewed":[{"symbol":"ALPN","view_count":"40","unique_viewers":9},"x"],)"
            R"("top_favorited":[{"symbol":"KSTL","name":"","favorite_count":3.7}],"window_days":7,"limit":"5"})"));
        QCOMPARE(top.viewed.size(), 1);
        QCOMPARE(top.viewed.first().viewCount, qint64(40));
        QCOMPARE(top.favorited.first().name, std::nullopt);
        QCOMPARE(top.favorited.first().favoriteCount, qint64(3));
        QCOMPARE(top.limit, qint64(5));
    }

    void usersPage()
    {
        // Of the four items just the last survives: a user needs an id, and the id has to be text,
        // so 7 does not do.
        const AdminUsersPage page = AdminUsersPage::fromJson(jsonObject(
            R"({"users":["x",{"email":"no-id@example.com"},{"id":7},)"
            R"({"id":"u-1","email":"","display_name":"Ada","is_admin":"true","last_login_at":"2024-03-05T14:07:09Z","created_at":"soon"}],"total":4})"));
        QCOMPARE(page.rows.size(), 1);
        const AdminUserRow &row = page.rows.first();
        QCOMPARE(row.email, std::nullopt);
        QCOMPARE(row.displayName, std::optional<QString>("Ada"));
        // The text "true" is not taken for a boolean, so a wrongly typed answer does not show
        // someone as an admin.
        QVERIFY(!row.isAdmin);
        QCOMPARE(adminUtcMinute(row.lastLoginAt), QStringLiteral("2024-03-05 14:07"));
        QCOMPARE(adminUtcDate(row.lastLoginAt), QStringLiteral("2024-03-05"));
        // Unlike adminTime, which repeats text it cannot read, the date helper falls back to the
        // dash.
        QCOMPARE(adminUtcDate(row.createdAt), QStringLiteral("—"));
    }

    void clientFlag()
    {
        const AdminClientFlag flag = AdminClientFlag::fromJson(jsonObject(
            R"({"key":"new_overview","description":null,"usages":"app/x.cpp","status":""})"));
        QCOMPARE(flag.status, QStringLiteral("active"));
        QCOMPARE(flag.description, QString());
        // A text where a list belongs leaves usages unset, which is not the same as an empty list
        // of references. Inside a real list, as in the flag below, just the item that is not text
        // is dropped.
        QCOMPARE(flag.usages, std::nullopt);
        QVERIFY(flag.live() && !flag.deprecated());
        const AdminClientFlag deprecated = AdminClientFlag::fromJson(
            jsonObject(R"({"key":"k","status":"deprecated","usages":["a.cpp",3,"b.cpp"]})"));
        QCOMPARE(deprecated.usages, std::optional<QStringList>({"a.cpp", "b.cpp"}));
        // The key and the user id identify a record, so a wrong type there throws instead of being
        // replaced by a default.
        QVERIFY_THROWS_EXCEPTION(
            json::JsonTypeError, AdminClientFlag::fromJson(jsonObject(R"({"key":5})")));
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError,
            AdminClientFlagOverride::fromJson(jsonObject(R"({"user_id":true})")));
    }

    void promptGapDone_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("done");
        QTest::newRow("request since")
            << R"({"done_at":"2025-06-01T10:00:00Z","last_seen":"2025-06-03T10:00:00Z"})" << false;
        QTest::newRow("none since")
            << R"({"done_at":"2025-06-03T10:00:00Z","last_seen":"2025-06-01T10:00:00Z"})" << true;
        // A group is done when done_at is no earlier than last_seen, so a tie counts as done. If
        // either time is absent the answer is no.
        QTest::newRow("same time")
            << R"({"done_at":"2025-06-01T10:00:00Z","last_seen":"2025-06-01T10:00:00Z"})" << true;
        QTest::newRow("never seen") << R"({"done_at":"2025-06-01T10:00:00Z"})" << false;
        QTest::newRow("not checked off") << R"({"last_seen":"2025-06-01T10:00:00Z"})" << false;
    }

    void promptGapDone()
    {
        QFETCH(QString, group);
        QFETCH(bool, done);
        QCOMPARE(PromptGapGroup::fromJson(jsonObject(group)).isDone(), done);
    }

    void promptGapsReport()
    {
        const PromptGapsReport report = PromptGapsReport::fromJson(jsonObject(
            R"({"report":{"total":"3","users":2.9,"groups":[{"capability":"","requests":4},1],)"
            R"("requests":[{"prompt":"Buy","source":"voice","done":"true"}],"categories":{"z":"Zed","a":7}}})"));
        // The report's counts take numbers only, so the text "3" gives 0, and 2.9 is cut to 2.
        QCOMPARE(report.total, qint64(0));
        QCOMPARE(report.users, qint64(2));
        QCOMPARE(report.groups.size(), 1);
        QCOMPARE(report.groups.first().capability, std::nullopt);
        QVERIFY(report.requests.first().isVoice() && !report.requests.first().done);
        // Categories are a list of pairs, not a sorted map, so z stays ahead of a; the number 7
        // becomes text.
        QCOMPARE(report.categories, (QList<QPair<QString, QString>> {{"z", "Zed"}, {"a", "7"}}));
        QCOMPARE(PromptGapsReport::fromJson(jsonObject(R"({"report":[]})")).groups.size(), 0);
        // A report of the wrong kind reads as empty, but groups that are no list and a prompt that
        // is no text throw.
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError,
            PromptGapsReport::fromJson(jsonObject(R"({"report":{"groups":{}}})")));
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError,
            PromptGapsReport::fromJson(jsonObject(R"({"report":{"requests":[{"prompt":1}]}})")));
    }
};

ORVEX_TEST_MAIN(AdminModelsTest)
#include "tst_admin_models.moc"
