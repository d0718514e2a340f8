/*
 * Runs UiPreferences against a real JSON file in a temporary folder and checks both what its
 * getters return and what ends up on disk. Each test makes its own Fixture, so no settings pass
 * from one to the next. Data goes in through the setters or as raw bytes, and comes back through
 * the same object, through a second UiPreferences on the same path, or through the parsed file.
 * The second object matters, because the first could answer from memory even if nothing had been
 * saved.
 */
#include "app/shared/ui_preferences.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace orvex;

namespace {

// A fresh folder, deleted with the fixture. The preferences file does not exist until a test or a
// setter writes it.
struct Fixture {
    QTemporaryDir dir;
    // The path is built from `dir`, so `dir` must stay declared above it: members are initialised
    // in the order of declaration.
    QString path = dir.filePath(QStringLiteral("ui_preferences.json"));

    // Opening for writing truncates, so a second call replaces the whole file, including whatever
    // UiPreferences had saved there.
    void write(const QByteArray &bytes) const
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty.
    QByteArray bytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    json::Object stored() const { return test::jsonObject(QString::fromUtf8(bytes())); }
};

// Writes fail past `bytes` in this process while it lives, as on a full disk.
struct FileSizeLimit {
    rlimit previous {};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Going past the limit normally raises SIGXFSZ, which ends the process. With the signal
        // ignored, the write returns an error that the code under test can handle. The signal
        // stays ignored after this object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        // Just the soft limit is lowered. The hard limit keeps its old value, since an ordinary
        // process could not raise it again and the destructor would fail to restore the rest.
        rlimit limit {bytes, previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous); }
};

} // namespace

class UiPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void aMissingFileGivesTheDefaults()
    {
        Fixture f;
        UiPreferences p(f.path);
        // Settings without a default come back as empty optionals, here and for the update channel
        // and the chart range.
        QVERIFY(!p.getDisplayModeName());
        QVERIFY(p.getNativeNotificationsEnabled());
        QVERIFY(!p.getDontAskAgainExternalUrl());
        QVERIFY(!p.getInspectorOpen());
        QCOMPARE(p.getInspectorWidth(), 400.0);
        QVERIFY(!p.getFavoritesListView());
        QVERIFY(!p.getMiniFavoritesSortByChange());
        QCOMPARE(p.getFinancialHistoryRange(), "5Y");
        QCOMPARE(p.getFinancialHistoryChart(), "bars");
        QVERIFY(!p.getFinancialHistoryFlipped());
        QCOMPARE(p.getVaunKey(), "rightOption");
        QVERIFY(!p.getVaunHandsFree());
        QVERIFY(!p.getVaunSilenceEnd());
        QVERIFY(p.getUpdateAutoDownload());
        QVERIFY(!p.getUpdateChannel());
        QVERIFY(p.getUpdateFailedBuilds().isEmpty());
        QVERIFY(p.getDetailWindows().empty());
        QVERIFY(!p.getGlobalChartRange());
        // Reading alone must not create the file.
        QVERIFY(!QFile::exists(f.path));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<bool>("autoDownload");
        QTest::addColumn<QString>("range");
        // Numbers outside 360 to 560 are pulled to the nearer end: 1000 becomes 560, and 10.5
        // becomes 360.
        QTest::newRow("wide") << QByteArray(R"({"inspector_width":1000})") << 560.0 << true << true
                              << "5Y";
        QTest::newRow("narrow") << QByteArray(R"({"inspector_width":10.5})") << 360.0 << true
                                << true << "5Y";
        // Text is not converted, even if it spells a number in range; the default of 400 applies.
        QTest::newRow("text width")
            << QByteArray(R"({"inspector_width":"450"})") << 400.0 << true << true << "5Y";
        QTest::newRow("stored values") << QByteArray(
            R"({"inspector_width":450,"native_notifications_enabled":false,"update_auto_download":false,"financial_history_range":"8Q"})")
                                       << 450.0 << false << false << "8Q";
        // A 0 does not count as false, and a range that is not on offer counts as missing, so all
        // three keys fall back to their defaults.
        QTest::newRow("wrong types") << QByteArray(
            R"({"native_notifications_enabled":"no","update_auto_download":0,"financial_history_range":"3Y"})")
                                     << 400.0 << true << true << "5Y";
        QTest::newRow("nulls") << QByteArray(
            R"({"native_notifications_enabled":null,"update_auto_download":null})")
                               << 400.0 << true << true << "5Y";
        // Valid JSON whose root is not an object is treated like a file without keys.
        QTest::newRow("a list") << QByteArray("[1,2]") << 400.0 << true << true << "5Y";
    }
    void readingRules()
    {
        QFETCH(QByteArray, file);
        Fixture f;
        f.write(file);
        UiPreferences p(f.path);
        QTEST(p.getInspectorWidth(), "width");
        QTEST(p.getNativeNotificationsEnabled(), "notifications");
        QTEST(p.getUpdateAutoDownload(), "autoDownload");
        QTEST(p.getFinancialHistoryRange(), "range");
    }

    void settersKeepEveryOtherKey()
    {
        Fixture f;
        f.write(R"({"unknown":{"kept":[1,2.0]},"display_mode":"dark"})");
        UiPreferences p(f.path);
        // The range applies to writing too: 700 is stored as 560.
        p.setInspectorWidth(700);
        p.setFavoritesListView(true);
        p.setMiniFavoritesSortByChange(true);
        p.setVaunKey("rightCommand");
        p.setDontAskAgainExternalUrl();
        const json::Object stored = f.stored();
        // Boost.JSON writes the double 2.0 as 2E0. A plain 2 here would mean that a key the
        // program does not know had changed its number type on the way through.
        QCOMPARE(boost::json::serialize(stored.at("unknown")), std::string(R"({"kept":[1,2E0]})"));
        QCOMPARE(stored.at("inspector_width").to_number<double>(), 560.0);
        QCOMPARE(stored.at("favorites_view").as_string(), "list");
        QCOMPARE(stored.at("mini_favorites_sort").as_string(), "change");
        QCOMPARE(stored.at("display_mode").as_string(), "dark");
        QVERIFY(stored.at("dont_ask_again_external_url").as_bool());
        UiPreferences other(f.path);
        QVERIFY(other.getDontAskAgainExternalUrl());
        QCOMPARE(other.getVaunKey(), "rightCommand");
    }

    void chartRangesAreRememberedPerTickerAndAsDefault()
    {
        Fixture f;
        UiPreferences p(f.path);
        // Ticker and range are both trimmed of case differences, and the ticker of its spaces, so
        // this is stored as AAPL with YTD. A valid choice also becomes the default for tickers
        // without their own.
        p.setTickerChartRange("  aapl ", "ytd");
        p.setTickerChartRange("MSFT", "weekly");
        // A blank ticker is ignored altogether. As this is the last call, the default would read
        // 1Y below if it had been taken.
        p.setTickerChartRange("  ", "1Y");
        QCOMPARE(p.getTickerChartRange("aapl"), "YTD");
        QVERIFY(!p.getTickerChartRange("MSFT"));
        const json::Object stored = f.stored();
        QCOMPARE(boost::json::serialize(stored.at("ticker_chart_ranges")),
            std::string(R"({"AAPL":"YTD"})"));
        QCOMPARE(stored.at("global_chart_range").as_string(), "YTD");
        QCOMPARE(UiPreferences(f.path).getGlobalChartRange(), "YTD");
    }

    void listsKeepTheirLimits()
    {
        Fixture f;
        UiPreferences p(f.path);
        for (int build = 1; build <= 25; ++build)
            p.addUpdateFailedBuild(build);
        // Adding a build already in the list must not push another out: the list holds 25 down to
        // 6, and a second 25 would leave 7 at the end.
        p.addUpdateFailedBuild(25);
        const QList<qint64> builds = p.getUpdateFailedBuilds();
        QCOMPARE(builds.size(), 20);
        QCOMPARE(builds.front(), 25);
        QCOMPARE(builds.back(), 6);
        for (int event = 0; event < 502; ++event)
            p.rememberPanelNotification("acct", QString::number(event));
        // 502 events leave the newest 500, from 501 down to 2. Remembering 300 again moves it to
        // the front, ahead of 501.
        p.rememberPanelNotification("acct", "300");
        const QStringList events = p.getNotifiedPanelEventIds("acct");
        QCOMPARE(events.size(), 500);
        QCOMPARE(events.first(), "300");
        QCOMPARE(events.at(1), "501");
        QVERIFY(p.getNotifiedPanelEventIds("other").isEmpty());
    }

    void nestedAndOnceOnlyKeys()
    {
        Fixture f;
        UiPreferences p(f.path);
        p.setCompassSession("acct", "ticker:AAPL", QString("s1"));
        QCOMPARE(p.getCompassSession("acct", "ticker:AAPL"), "s1");
        // An empty optional removes the ticker's entry but leaves the account's object behind,
        // empty.
        p.setCompassSession("acct", "ticker:AAPL", std::nullopt);
        QVERIFY(!p.getCompassSession("acct", "ticker:AAPL"));
        QCOMPARE(boost::json::serialize(f.stored().at("compass_sessions")),
            std::string(R"({"acct":{}})"));

        p.setLastNotifiedAlertId("acct", 7);
        QCOMPARE(UiPreferences(f.path).getLastNotifiedAlertId("acct"), 7);
        QVERIFY(!p.getLastNotifiedAlertId("other"));

        boost::json::object resume {{"page", "panels"}, {"favorite", true}};
        p.setUpdateResume(resume);
        // Taking hands the value out once: the stored key is set to null, not removed, and the
        // next take finds nothing.
        QCOMPARE(p.takeUpdateResume(), std::optional(resume));
        QVERIFY(!p.takeUpdateResume());
        QVERIFY(f.stored().at("update_resume").is_null());

        // The arguments run build, notes, version, while the stored object has the version before
        // the notes.
        p.setUpdateStagedNotes(4470, "Fixes", "0.1.2");
        QCOMPARE(boost::json::serialize(*p.getUpdateStagedNotes()),
            std::string(R"({"build":4470,"version":"0.1.2","notes":"Fixes"})"));
    }

    // An undecodable file is kept aside for the user; the new file starts from the one key.
    void anUndecodableFileIsKeptAside()
    {
        Fixture f;
        const QByteArray damaged = "{\"display_mode\":\"dark\",\"search_hist";
        f.write(damaged);
        UiPreferences p(f.path);
        QVERIFY(!p.getDisplayModeName());
        QSignalSpy failures(&p, &UiPreferences::writeFailed);
        // The first setter after the failed read moves the damaged file aside, byte for byte, and
        // starts a new one. The old display_mode is not rescued from it, so the new file holds the
        // one key.
        p.setInspectorOpen(true);
        QCOMPARE(failures.size(), 0);
        QCOMPARE(f.bytes(), QByteArray(R"({"inspector_open":true})"));
        QFile aside(f.path + ".unreadable");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damaged);
        // The same object is still in use, so the setter has to look at the file again before it
        // writes. The second damaged file gets a number so that the first copy is not overwritten.
        f.write("not json either");
        p.setVaunHandsFree(true);
        QVERIFY(QFile::exists(f.path + ".unreadable-2"));
    }

    // A write cut off mid-way (here by a file-size limit) reports the failure and leaves the
    // old file whole; the choice still holds for this run.
    void aFailedWriteIsReportedAndLosesNothing()
    {
        Fixture f;
        const QByteArray before = R"({"display_mode":"dark","favorites_view":"list"})";
        f.write(before);
        UiPreferences p(f.path);
        QSignalSpy failures(&p, &UiPreferences::writeFailed);
        {
            // 200 bytes are room enough for the two old keys and the width, but not for a hundred
            // windows of about 36 bytes each. The first setter thus succeeds and the second fails,
            // giving exactly one report. The limit ends with this block, before the checks.
            FileSizeLimit limit(200);
            p.setInspectorWidth(450);
            boost::json::array windows;
            for (int i = 0; i < 100; ++i)
                windows.emplace_back(
                    boost::json::object {{"symbol", "AAPL"}, {"section", "chart"}});
            p.setDetailWindows(std::move(windows));
        }
        QCOMPARE(failures.size(), 1);
        QVERIFY(!failures.front().front().toString().isEmpty());
        QCOMPARE(p.getInspectorWidth(), 450.0);
        QCOMPARE(f.stored().at("inspector_width").to_number<double>(), 450.0);
        QVERIFY(!f.stored().contains("detail_windows"));
        QCOMPARE(f.stored().at("favorites_view").as_string(), "list");
        // The failed attempt must leave no partly written file beside the real one.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList {"ui_preferences.json"});
    }
};

ORVEX_TEST_MAIN(UiPreferencesTest)
#include "tst_ui_preferences.moc"
