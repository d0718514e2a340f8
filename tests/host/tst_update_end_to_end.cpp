/*
 * Follows an update from the first check to the staged build with the real parts on both sides.
 * The controller sends its calls through the engine's channels to the bridge, whose appcast
 * updater reads the sample backend's feed; results return as events and show up as controller
 * states. Two kinds of time are involved: scheduled checks follow the manual clock and happen when
 * a test advances it, while transfers take real time and need the event loop to run. The rig
 * records the states on the way, because a test that looks at the current one could miss a
 * short-lived state.
 */
#include "app/shared/ui_preferences.h"
#include "app/shell/preferences_update_settings.h"
#include "app/update/update_controller.h"
#include "app/update/update_status.h"
#include "host/updates/appcast_updater.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/update_routes.h"
#include "tests/host/update_test_support.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QElapsedTimer>

// The UI program's update controller and engine over the host's update bridge and appcast
// updater, in one process against the sample backend's feed: a check, the download with its
// progress, and the staged build ready to install. Nothing is installed: the relaunch only
// counts, and installing at quit never runs.
using namespace orvex;
using namespace orvex::test;
using orvex::host::AppcastUpdater;
using orvex::host::UpdateBridge;
using orvex::host::UpdateFeed;
using orvex::host::UpdateUserDriver;
using orvex::sample::SampleBackend;

namespace {

// Written before the test and compared afterwards; an unchanged file shows that the staged build
// did not touch the installation.
const QByteArray kOldVersion = "1.3.0 (4469)\n";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char *stateName(const UpdateState &state)
{
    // Indexed by the variant's position, so the order must match the alternatives of UpdateState.
    // A new alternative needs its name at the same place, or later states get wrong names.
    static const char *const names[] = {
        "idle", "checking", "upToDate", "available", "downloading", "ready", "installing", "error"};
    return names[state.index()];
}

// Both programs of one installation of build `build`, joined by the test engine's channels.
struct EndToEndRig {
    // Declared first and so destroyed last, because the bridge and the UI's update engine are both
    // built on its messenger.
    engine::Engine engine;
    SampleBackend server;
    QTemporaryDir dir;
    int relaunches = 0;
    std::unique_ptr<UpdateBridge> bridge;
    ManualClock clock;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    PreferencesUpdateSettings settings {preferences};
    MacUpdateEngine updates {engine.messenger()};
    std::unique_ptr<UpdateController> controller;
    QStringList states;
    // Holds a value for each change while downloading; an entry is empty when the fraction was not
    // known.
    QList<std::optional<double>> fractions;

    // Without `feed` the installation has no settings file beside it.
    explicit EndToEndRig(qint64 build, bool feed = true)
    {
        orvex::sample::installUpdateRoutes(server);
        server.start();
        QDir().mkpath(installDir());
        QFile version(installDir() + "/VERSION");
        version.open(QIODevice::WriteOnly);
        version.write(kOldVersion);
        version.close();
        const QString settingsFile = dir.filePath("OrvexTolvin.settings.json");
        if (feed) {
            writeInstallSettings(settingsFile,
                {{"OTChannel", "stable"},
                    {"SUFeedURL", server.origin().toString() + "/updates/main/appcast.xml"},
                    {"SUPublicEDKey", orvex::sample::sampleUpdatePublicKey()}});
        }
        bridge = std::make_unique<UpdateBridge>(engine.messenger(),
            UpdateBridge::Setup {settingsFile, build,
                [this, build](const UpdateFeed &feed, UpdateUserDriver &driver) {
                    return std::make_unique<AppcastUpdater>(feed,
                        AppcastUpdater::Installation {installDir(), dir.filePath("updates"),
                            QString::number(build),
                            [this] {
                                // Replaces the real relaunch, so a test can prove that none was
                                // asked for.
                                ++relaunches;
                                return false;
                            }},
                        driver);
                }});
        controller = std::make_unique<UpdateController>(updates, settings,
            BuildInfo {"1.3.0", QString::number(build), "abc", "", "stable"}, clock,
            [] { return 0; });
        QObject::connect(controller.get(), &UpdateController::changed, [this] {
            const UpdateState &state = controller->state();
            // A state that changes only in its details, such as the download's progress, is listed
            // once. The expected lists therefore name transitions, not signals.
            if (states.isEmpty() || states.last() != stateName(state))
                states << stateName(state);
            if (const auto *downloading = std::get_if<UpdateDownloading>(&state))
                fractions << downloading->fraction;
        });
    }

    QString installDir() const { return dir.filePath("app"); }
    bool reached(const char *name)
    {
        QElapsedTimer waited;
        waited.start();
        // Waits at most ten seconds and keeps delivering events meanwhile. It looks at the state
        // between rounds, so it suits states that last, such as "available" without automatic
        // download or "ready".
        while (stateName(controller->state()) != QLatin1String(name) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return stateName(controller->state()) == QLatin1String(name);
    }
};

} // namespace

class UpdateEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void findsDownloadsAndStagesANewerBuild_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("automatic check, downloads unasked") << true;
        QTest::newRow("manual check, download asked for") << false;
    }
    void findsDownloadsAndStagesANewerBuild()
    {
        QFETCH(bool, automatic);
        EndToEndRig rig(4469);
        // With automatic download on, the controller goes from "available" to "downloading" by
        // itself; with it off, the test has to ask.
        rig.settings.setAutoDownload(automatic);
        await(rig.controller->start());
        if (automatic) {
            // The first check is due this long after the start, and the manual clock reaches that
            // moment at once.
            rig.clock.advance(UpdateController::kFirstCheckDelay);
        } else {
            await(rig.controller->checkNow());
            QVERIFY(rig.reached("available"));
            await(rig.controller->download());
        }
        QVERIFY(rig.reached("ready"));
        // Both ways must pass through the same states, whoever asks for the download.
        QCOMPARE(rig.states, (QStringList {"checking", "available", "downloading", "ready"}));

        const auto staged = std::get<UpdateReadyToInstall>(rig.controller->state()).candidate;
        QCOMPARE(staged.build, qint64(4470));
        QCOMPARE(staged.version, "1.4.0");
        QVERIFY(staged.notes.contains("Charts draw faster."));
        QVERIFY(rig.controller->readyPromptVisible());

        // The progress climbs to the whole package once its size is known.
        QVERIFY(!rig.fractions.isEmpty());
        QCOMPARE(rig.fractions.last(), std::optional<double>(1.0));
        double seen = 0;
        for (const std::optional<double> &fraction : rig.fractions) {
            // An unknown fraction takes the last known value and so passes: empty, 0.4, 1.0 is
            // read as 0, 0.4, 1.0. A known value that falls back fails.
            QVERIFY(fraction.value_or(seen) >= seen);
            seen = fraction.value_or(seen);
        }

        // Staged to install at quit, which never comes here.
        QTest::qWait(200);
        QCOMPARE(QString::fromLatin1(stateName(rig.controller->state())), "ready");
        QCOMPARE(readFile(rig.installDir() + "/VERSION"), kOldVersion);
        QCOMPARE(rig.relaunches, 0);
    }

    void aCheckWithNothingNewerEndsUpToDate()
    {
        // The installed build equals the one the feed offers, 4470, so the check succeeds without
        // an offer.
        EndToEndRig rig(4470);
        await(rig.controller->start());
        await(rig.controller->checkNow());
        QVERIFY(rig.reached("upToDate"));
        QCOMPARE(rig.states, (QStringList {"checking", "upToDate"}));
        QVERIFY(rig.controller->lastChecked().has_value());
        QCOMPARE(rig.controller->failureCount(), 0);
    }

    void anInstallationWithoutFeedHasUpdatesOffWithoutAnyCheck()
    {
        EndToEndRig rig(4469, false);
        await(rig.controller->start());
        // A whole day passes on the manual clock, time enough for a scheduled check if one had
        // been set up.
        rig.clock.advance(std::chrono::hours(24));
        // Real time for events still under way, so that a check started by mistake would show in
        // the state.
        QTest::qWait(200);
        QVERIFY(!rig.controller->enabled());
        QCOMPARE(QString::fromLatin1(stateName(rig.controller->state())), "idle");
        // No recorded check tells "off" apart from a check that ran and returned to "idle".
        QVERIFY(!rig.controller->lastChecked().has_value());
        QCOMPARE(updateStatusText(*rig.controller),
            "Updates are off: this installation has no update source.");
    }
};

ORVEX_TEST_MAIN(UpdateEndToEndTest)
#include "tst_update_end_to_end.moc"
