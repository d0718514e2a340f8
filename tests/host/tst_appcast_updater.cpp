/*
 * Sends an updater through its calls on the bridge's channels and judges it by the events that
 * come back, the files on disk and a relaunch counter. Each test builds its own InstallRig, which
 * starts a server, writes an old installation and a settings file into a temporary directory, and
 * creates the bridge whose factory makes the updater. A test then configures and checks, downloads
 * if the case needs it, and ends with an install, discard or decline call. Waiting is done by
 * pumping the event loop, so a test resumes as soon as the awaited event or an error arrives.
 */
#include "host/updates/appcast_updater.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/update_routes.h"
#include "tests/host/update_test_support.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

// The updater behind the update bridge, driven through the bridge's channels against the sample
// backend's feeds and signed packages, installing into a test installation.
using namespace orvex::host;
using namespace orvex::test;
using orvex::engine::MethodResult;
using orvex::sample::SampleBackend;

namespace {

// leftNothing() compares the VERSION file with these bytes, trailing newline included, to tell
// that an installation was not touched.
const QByteArray kOldVersion = "1.3.0 (4469)\n";
// A well-formed key that signed nothing here.
const QString kWrongKey = QByteArray(32, 'k').toBase64();

// A file that cannot be opened reads as empty, so comparing the result with non-empty content also
// fails when the file is missing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    // A failed QVERIFY marks the test as failed but returns only from this helper, so the caller
    // carries on. Opening with WriteOnly truncates what was there, and the content is flushed when
    // the file object goes out of scope.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Members are destroyed in reverse order, so the bridge goes first, while the directory, the
// server and the counter that its callbacks reach through `this` still exist. Keep the bridge as
// the last member.
struct InstallRig : UpdateChannels {
    SampleBackend server;
    QTemporaryDir dir;
    int relaunches = 0;
    // Does not own the updater: the factory sets it when the bridge asks for one, and the bridge's
    // side holds the unique_ptr. It is null until then.
    AppcastUpdater *updater = nullptr;
    std::unique_ptr<UpdateBridge> bridge;

    explicit InstallRig(const QString &feed, qint64 build = 4469,
        const QString &key = orvex::sample::sampleUpdatePublicKey())
    {
        // The feed address below is built from the server's origin, so the routes and the server
        // come up before the settings are written.
        orvex::sample::installUpdateRoutes(server);
        server.start();
        QDir().mkpath(installDir());
        writeFile(installDir() + "/OrvexTolvin", "#!/bin/sh\necho old\n");
        writeFile(installDir() + "/VERSION", kOldVersion);
        const QString settings = dir.filePath("OrvexTolvin.settings.json");
        // With feed "main" the address becomes the server's origin followed by
        // /updates/main/appcast.xml, so the feed name alone selects the scenario.
        writeInstallSettings(settings,
            {{"OTChannel", "stable"},
                {"SUFeedURL", server.origin().toString() + "/updates/" + feed + "/appcast.xml"},
                {"SUPublicEDKey", key}});
        bridge = std::make_unique<UpdateBridge>(engine.messenger(),
            UpdateBridge::Setup {settings, build,
                [this, build](const UpdateFeed &updateFeed, UpdateUserDriver &driver) {
                    auto made = std::make_unique<AppcastUpdater>(updateFeed,
                        AppcastUpdater::Installation {installDir(), updatesDir(),
                            QString::number(build),
                            [this] {
                                // Counts the request instead of starting a program, which lets a
                                // test tell an install with a relaunch from one without.
                                ++relaunches;
                                return true;
                            }},
                        driver);
                    // Taken before ownership moves out with the return. The object itself stays
                    // where it is on the heap, so the pointer remains good for as long as the new
                    // owner keeps it.
                    updater = made.get();
                    return made;
                }});
        listen();
    }

    QString installDir() const { return dir.filePath("app"); }
    QString updatesDir() const { return dir.filePath("updates"); }

    // Calls `method`, then waits for an event of `type` after those seen before the call; an
    // error ends the wait too.
    bool callAndWait(const QString &method, const QString &type, const QVariant &arguments = {})
    {
        // Remembered before the call so that events sent during the call itself count, while an
        // older event of the same type does not. A second "check" is therefore not satisfied by
        // the first one's "found".
        const auto before = events.size();
        call(method, arguments);
        QElapsedTimer clock;
        clock.start();
        // Gives up after ten seconds. Each pass scans again from `before`, and whichever comes
        // first, the wanted type or an error, decides the result.
        while (clock.elapsed() < 10000) {
            for (auto i = before; i < events.size(); ++i) {
                const QString seen = events[i].toMap().value("type").toString();
                if (seen == type)
                    return true;
                if (seen == "error")
                    return false;
            }
            // Lets pending work run so that it can deliver its events; merely sleeping here would
            // hold up whatever depends on this thread's event loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }
    // Configures, checks and waits for the check's outcome.
    bool check(const QString &outcome, const QString &channel = "stable")
    {
        // A refused configuration returns false just as a missing outcome does, and no check is
        // sent.
        if (call("configure", QVariantMap {{"channel", channel}}).kind
            != MethodResult::Kind::Success)
            return false;
        return callAndWait("check", outcome);
    }
    // The download is requested only if the check found something, because && stops at the first
    // false.
    bool downloadToReady() { return check("found") && callAndWait("download", "ready"); }
    // Nothing of a failed or given-up update is left behind, and the installation is untouched.
    bool leftNothing() const
    {
        // A directory that was never created lists as empty too, so this also holds when the
        // updater wrote nothing at all.
        QDir updates(updatesDir());
        return updates.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()
            && readFile(installDir() + "/VERSION") == kOldVersion;
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. No rig is shared, so no test depends on what another one
// installed.
class AppcastUpdaterTest : public QObject {
    Q_OBJECT
private slots:
    void installsANewerBuildAndRelaunches()
    {
        InstallRig rig("main");
        QVERIFY(rig.check("found"));
        // The whole map is compared, so an extra or a missing key fails as well as a wrong value.
        QCOMPARE(rig.last("found"),
            (QVariantMap {{"type", "found"}, {"version", "1.4.0"}, {"build", "4470"},
                {"notes",
                    "## What's new\n\n- Charts draw faster.\n- Alerts open the page they name."},
                {"required", false}, {"channel", "stable"}}));
        QVERIFY(rig.callAndWait("download", "ready"));
        QCOMPARE(rig.types().first(), "found");
        // Index 0 is the "found" event checked above, so index 1 must be the first thing the
        // download reports: progress of 0 out of 0.
        const QVariantMap opening = rig.events.at(1).toMap();
        QCOMPARE(opening, (QVariantMap {{"type", "progress"}, {"received", 0}, {"expected", 0}}));
        const QVariantMap finished = rig.last("progress");
        // Without this, a download that never got past 0 of 0 would satisfy the equality below.
        QVERIFY(finished.value("expected").toLongLong() > 0);
        QCOMPARE(finished.value("received"), finished.value("expected"));
        QCOMPARE(rig.last("ready").value("build"), "4470");
        // Staged, not installed yet.
        QCOMPARE(readFile(rig.installDir() + "/VERSION"), kOldVersion);

        // The files are read next with no further wait, so the replacement and the relaunch
        // request have to be complete by the time this returns.
        QVERIFY(rig.callAndWait("installAndRelaunch", "installing"));
        QCOMPARE(
            readFile(rig.installDir() + "/VERSION"), orvex::sample::samplePackageVersionFile(4470));
        QCOMPARE(
            readFile(rig.installDir() + "/OrvexTolvin"), "#!/bin/sh\necho 'OrvexTolvin 1.4.0'\n");
        // The rig wrote the old program as an ordinary file without execute permission, so the
        // permission has to come from the install.
        QVERIFY(QFileInfo(rig.installDir() + "/OrvexTolvin").isExecutable());
        // The old installation had no lib directory, so this shows that new files arrive along
        // with the replaced ones.
        QVERIFY(QFile::exists(rig.installDir() + "/lib/README"));
        QCOMPARE(rig.relaunches, 1);
        QVERIFY(QDir(rig.updatesDir()).entryList({"staged*", "download*"}).isEmpty());
    }

    // The main feed offers 4470 on stable. An installed 4469 is below it and gets the offer, while
    // 4470 and 4471 are not below it and get "notFound".
    void offers_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("required");
        QTest::newRow("newer") << "main" << qint64(4469) << "stable"
                               << "found"
                               << "4470" << false;
        QTest::newRow("same") << "main" << qint64(4470) << "stable"
                              << "notFound"
                              << "" << false;
        QTest::newRow("older") << "main" << qint64(4471) << "stable"
                               << "notFound"
                               << "" << false;
        // Build 4470 is up to date on stable, as the "same" row shows, so only the channel
        // accounts for the offer of 4480.
        QTest::newRow("beta") << "main" << qint64(4470) << "beta"
                              << "found"
                              << "4480" << false;
        QTest::newRow("required") << "required" << qint64(4469) << "stable"
                                  << "found"
                                  << "4470" << true;
    }
    void offers()
    {
        QFETCH(QString, feed);
        QFETCH(qint64, build);
        QFETCH(QString, channel);
        QFETCH(QString, outcome);
        QFETCH(QString, offered);
        QFETCH(bool, required);
        InstallRig rig(feed, build);
        QVERIFY(rig.check(outcome, channel));
        if (outcome == "found") {
            QCOMPARE(rig.last("found").value("build"), offered);
            QCOMPARE(rig.last("found").value("required"), required);
            QCOMPARE(rig.last("found").value("channel"), channel);
        }
        // Looking for an update must not write anything, whether or not one is offered.
        QVERIFY(rig.leftNothing());
    }

    // Nothing that fails its checks is kept, let alone installed.
    void failures_data()
    {
        // The `offered` column says where the failure strikes: false when the check itself fails,
        // true when the check succeeds and the download fails.
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("kind");
        const QString sampleKey = orvex::sample::sampleUpdatePublicKey();
        QTest::newRow("bad feed") << "broken" << sampleKey << false << "unknown";
        QTest::newRow("no feed") << "nosuch" << sampleKey << false << "network";
        QTest::newRow("bad signature") << "tampered" << sampleKey << true << "verification";
        // Uses the same feed as the successful install, so the key is the only thing that differs.
        QTest::newRow("wrong key") << "main" << kWrongKey << true << "verification";
        QTest::newRow("unsigned") << "unsigned" << sampleKey << true << "verification";
        QTest::newRow("interrupted download") << "cut" << sampleKey << true << "network";
        QTest::newRow("larger than announced") << "oversized" << sampleKey << true << "network";
        QTest::newRow("sent on to an insecure address")
            << "redirected" << sampleKey << true << "verification";
    }
    void failures()
    {
        QFETCH(QString, feed);
        QFETCH(QString, key);
        QFETCH(bool, offered);
        QFETCH(QString, kind);
        InstallRig rig(feed, 4469, key);
        if (offered) {
            QVERIFY(rig.check("found"));
            // A false result could also mean a timeout; the error kind compared below shows that
            // an error really arrived.
            QVERIFY(!rig.callAndWait("download", "ready"));
        } else {
            QVERIFY(!rig.check("found"));
        }
        const QVariantMap error = rig.last("error");
        QCOMPARE(error.value("kind"), kind);
        QVERIFY(!error.value("message").toString().isEmpty());
        // An error during a download names the build as a number, unlike the text in "found", and
        // an error during the check has no build to name. A text "4470" would not compare equal
        // here.
        QCOMPARE(error.value("build"), offered ? QVariant(qint64(4470)) : QVariant());
        QVERIFY(rig.leftNothing());
        // Asking for an install after a failure must do nothing. The wait gives a mistaken
        // relaunch time to show up in the counter.
        rig.call("installAndRelaunch");
        QTest::qWait(300);
        QCOMPARE(rig.relaunches, 0);
    }

    void disabledAtBuildZero()
    {
        // Feed and key are the usual good ones, so the build number of 0 alone causes the refusal.
        InstallRig rig("main", 0);
        QCOMPARE(
            rig.call("configure", QVariantMap {{"channel", "stable"}}).errorCode, "unconfigured");
    }

    void aKeptUpdateInstallsWhenTheApplicationQuits()
    {
        InstallRig rig("main");
        QVERIFY(rig.downloadToReady());
        rig.call("installOnQuit");
        // Still staged: a later check offers it ready to install.
        QVERIFY(rig.callAndWait("check", "ready"));
        rig.call("installOnQuit");
        // Called directly in place of a real quit. The result is read straight afterwards, so the
        // install has to finish before this returns.
        rig.updater->installAtQuit();
        QCOMPARE(
            readFile(rig.installDir() + "/VERSION"), orvex::sample::samplePackageVersionFile(4470));
        // Installing on quit replaces the files but must not start the application again.
        QCOMPARE(rig.relaunches, 0);
    }

    void restartingWithAKeptUpdateInstallsItAtOnce()
    {
        InstallRig rig("main");
        QVERIFY(rig.downloadToReady());
        rig.call("installOnQuit");
        QVERIFY(rig.callAndWait("installAndRelaunch", "installing"));
        QVERIFY(!rig.types().mid(rig.types().lastIndexOf("ready") + 1).contains("ready"));
        QCOMPARE(rig.relaunches, 1);
        QCOMPARE(
            readFile(rig.installDir() + "/VERSION"), orvex::sample::samplePackageVersionFile(4470));
    }

    void aDiscardedUpdateNeverInstalls()
    {
        InstallRig rig("main");
        QVERIFY(rig.downloadToReady());
        rig.call("discard");
        // After the discard this has nothing to install: the old VERSION must remain and the
        // updates directory must be empty.
        rig.updater->installAtQuit();
        QVERIFY(rig.leftNothing());
    }

    void aSkippedVersionIsNotOfferedAgain()
    {
        InstallRig rig("main");
        QVERIFY(rig.check("found"));
        rig.call("decline", QVariantMap {{"skip", true}});
        // Sends "check" alone, without configuring again, so the skip is tested on the
        // configuration it was made under. The next check does configure again, to change the
        // channel.
        QVERIFY(rig.callAndWait("check", "notFound"));
        // Beta builds are newer than the skipped one and still come.
        QVERIFY(rig.check("found", "beta"));
        QCOMPARE(rig.last("found").value("build"), "4480");
    }
};

// The test class is declared in a source file rather than a header, so the code moc generates for
// it has to be included at the end of this one.
ORVEX_TEST_MAIN(AppcastUpdaterTest)
#include "tst_appcast_updater.moc"
