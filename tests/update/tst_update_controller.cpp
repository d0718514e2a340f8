/*
 * Drives the update controller through a fixture that joins it to a recording engine, preferences
 * and a manual clock. A test runs controller commands, sends engine events as the host would and
 * moves the clock, then compares the resulting state and the exact list of commands sent. That
 * list grows until it is taken, so the setup commands have to be cleared before the step under
 * test. The data-driven tests cover the schedule, the state transitions and the failing commands;
 * the others follow longer sequences.
 */
#include "tests/support/test_main.h"
#include "tests/update/update_fixture.h"

#include <QSignalSpy>

using namespace orvex;
using namespace std::chrono_literals;

using test::offer;
using Fixture = test::UpdateFixture;

// The data tables below hold these types as cells, and Qt Test stores cells through the meta-type
// system.
Q_DECLARE_METATYPE(orvex::UpdateState)
Q_DECLARE_METATYPE(orvex::UpdateErrorKind)

// The update state machine over every event order the host can produce, on a manual clock.
class UpdateControllerTest : public QObject {
    Q_OBJECT
private slots:
    void developmentBuildsNeverContactTheHost_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("channel");
        QTest::newRow("build 0") << "0"
                                 << "stable";
        QTest::newRow("build not a number") << "dev"
                                            << "stable";
        QTest::newRow("channel other") << "4466"
                                       << "nightly";
    }
    void developmentBuildsNeverContactTheHost()
    {
        QFETCH(QString, build);
        QFETCH(QString, channel);
        Fixture f(build, channel);
        // Each row breaks one condition only: build "0" or "dev" with a known channel, or the
        // valid build 4466 with an unknown channel. Either is enough to turn updates off.
        QVERIFY(!f.controller.enabled());
        f.run(f.controller.start());
        f.run(f.controller.checkNow());
        f.run(f.controller.download());
        f.run(f.controller.restartNow());
        // A day is longer than the first delay and the 360 minute wait between checks, so a check
        // scheduled by mistake would come due here.
        f.clock.advance(24h);
        QVERIFY(f.engine.calls.isEmpty());
        QVERIFY(f.controller.state() == UpdateState(UpdateIdle {}));
    }

    // The host answers "unconfigured" when the installation names no usable feed: updates read
    // as off and nothing is checked, then or later.
    void anInstallationWithoutFeedHasUpdatesOffAndNeverChecks()
    {
        Fixture f;
        // "check" and "installAndRelaunch" would fail too, but the expected log shows that neither
        // is sent once "configure" has been refused.
        f.engine.failing = {"configure", "check", "installAndRelaunch"};
        f.engine.failure = "unconfigured";
        QSignalSpy changed(&f.controller, &UpdateController::changed);
        f.run(f.controller.start());
        QVERIFY(!f.controller.enabled());
        QVERIFY(f.controller.unconfigured());
        QCOMPARE(changed.count(), 1);
        f.run(f.controller.checkNow());
        f.run(f.controller.restartNow());
        f.clock.advance(24h);
        QCOMPARE(f.engine.calls, QStringList {"configure:stable"});
        QVERIFY(f.controller.state() == UpdateState(UpdateIdle {}));
    }

    void theFirstCheckComesOnceBetween5And60Seconds_data()
    {
        QTest::addColumn<int>("jitter");
        // The jitter in milliseconds is added to a base of 5 seconds: 0 gives 5 s and 55000 gives
        // 60 s.
        QTest::newRow("earliest") << 0;
        QTest::newRow("latest") << 55000;
    }
    void theFirstCheckComesOnceBetween5And60Seconds()
    {
        QFETCH(int, jitter);
        // The padded channel name must be trimmed, as "configure:beta" below shows.
        Fixture f("4466", " beta ", jitter);
        f.run(f.controller.start());
        // A second start() must neither configure again nor schedule another check.
        f.run(f.controller.start());
        QCOMPARE(f.engine.calls, QStringList {"configure:beta"});
        QVERIFY(f.nextCheckAfter(5000ms + Millis(jitter)));
        // nextCheckAfter() has cleared the log, so a second check at the same moment would show up
        // here.
        QCOMPARE(f.engine.calls, QStringList());
    }

    // Each outcome ends a check; the column gives the wait before the next automatic one.
    void backOffAfterEachOutcome_data()
    {
        // The two lists run in step: outcomes[i] ends a check, and minutes[i] is the wait that
        // follows it.
        QTest::addColumn<QList<UpdateEngineEvent>>("outcomes");
        QTest::addColumn<QList<int>>("minutes");
        const UpdateEngineEvent network = UpdateFailed {UpdateErrorKind::network, {}};
        const UpdateEngineEvent unknown = UpdateFailed {UpdateErrorKind::unknown, {}};
        QTest::newRow("doubling") << QList {network, network, network} << QList {5, 10, 20};
        QTest::newRow("unknown counts") << QList {network, unknown} << QList {5, 10};
        // The third outcome brings the regular wait of 360 minutes and clears the count, so the
        // next network error starts at 5 again, not at 20.
        QTest::newRow("not found resets")
            << QList {network, network, UpdateEngineEvent(UpdateNotFound {}), network}
            << QList {5, 10, 360, 5};
        // The wait after failure n is 5 * 2^(n-1) minutes, up to 360: the seventh gives 320, and
        // the eighth would give 640 and is cut to 360.
        QTest::newRow("capped from the eighth") << QList<UpdateEngineEvent>(9, network)
                                                << QList {5, 10, 20, 40, 80, 160, 320, 360, 360};
        QTest::newRow("installation does not back off")
            << QList {network, UpdateEngineEvent(UpdateFailed {UpdateErrorKind::installation, {}})}
            << QList {5, 360};
        QTest::newRow("verification resets")
            << QList {network, UpdateEngineEvent(UpdateFailed {UpdateErrorKind::verification, {}})}
            << QList {5, 360};
    }
    void backOffAfterEachOutcome()
    {
        QFETCH(QList<UpdateEngineEvent>, outcomes);
        QFETCH(QList<int>, minutes);
        Fixture f;
        f.run(f.controller.start());
        // Leaves the controller checking, as each outcome needs a running check to end. The call
        // inside the loop does the same for the next outcome.
        QVERIFY(f.nextCheckAfter(5s));
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            f.engine.send(outcomes[i]);
            QVERIFY2(
                f.nextCheckAfter(std::chrono::minutes(minutes[i])), qPrintable(QString::number(i)));
        }
    }

    // The state before the event ("idle", "checking", "downloading", "ready", "installing"),
    // the event, and then the state and the commands the controller sent.
    void eventsInEachState_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("autoDownload");
        QTest::addColumn<UpdateEngineEvent>("event");
        QTest::addColumn<UpdateState>("after");
        QTest::addColumn<QStringList>("sent");
        // The typed parameters convert values such as UpdateFound or UpdateIdle to the declared
        // column types; Qt Test requires each cell to have exactly the type of its column.
        const auto row = [](const char *name, QString before, bool autoDownload,
                             UpdateEngineEvent event, UpdateState after, QStringList sent) {
            QTest::newRow(name) << before << autoDownload << event << after << sent;
        };
        // Offers are measured against the running build 4466: 4470 is newer and 4400 lower. 4480
        // is newer as well, but the test stores it as failed.
        const UpdateCandidate newer = offer(4470);
        row("newer build, automatic download", "checking", true, UpdateFound {newer},
            UpdateDownloading {newer, {}}, {"download"});
        row("newer build, asks first", "checking", false, UpdateFound {newer},
            UpdateAvailable {newer}, {});
        row("running build declined", "checking", true, UpdateFound {offer(4466)},
            UpdateUpToDate {}, {"decline:false"});
        row("lower build declined", "checking", true, UpdateFound {offer(4400)}, UpdateUpToDate {},
            {"decline:false"});
        // Only the build known to have failed is declined with skip set; the running, lower and
        // unexpected offers get "decline:false".
        row("failed build skipped", "checking", true, UpdateFound {offer(4480)}, UpdateUpToDate {},
            {"decline:true"});
        // An offer nobody asked for leaves the state alone, yet the host still gets an answer.
        row("offer outside a check", "idle", true, UpdateFound {newer}, UpdateIdle {},
            {"decline:false"});
        row("not found", "checking", true, UpdateNotFound {}, UpdateUpToDate {}, {});
        row("not found outside a check", "idle", true, UpdateNotFound {}, UpdateIdle {}, {});
        row("progress", "downloading", true, UpdateDownloadProgress {0.25},
            UpdateDownloading {newer, 0.25}, {});
        row("progress outside a download", "idle", true, UpdateDownloadProgress {0.25},
            UpdateIdle {}, {});
        row("ready during a check", "checking", true, UpdateReady {newer},
            UpdateReadyToInstall {newer}, {"installOnQuit"});
        row("ready after download", "downloading", true, UpdateReady {newer},
            UpdateReadyToInstall {newer}, {"installOnQuit"});
        // This build has already been downloaded, so it is discarded, where a mere offer would be
        // declined.
        row("ready of a lower build", "checking", true, UpdateReady {offer(4400)},
            UpdateUpToDate {}, {"discard"});
        // An installation under way is not disturbed: the state stays and no second
        // "installOnQuit" goes out.
        row("ready while installing", "installing", true, UpdateReady {newer}, UpdateInstalling {},
            {});
        row("installing", "ready", true, UpdateInstallStarted {}, UpdateInstalling {}, {});
        row("network error", "downloading", true, UpdateFailed {UpdateErrorKind::network, {}},
            UpdateError {UpdateErrorKind::network}, {});
    }
    void eventsInEachState()
    {
        QFETCH(QString, before);
        QFETCH(bool, autoDownload);
        QFETCH(UpdateEngineEvent, event);
        Fixture f;
        f.preferences.addUpdateFailedBuild(4480);
        f.preferences.setUpdateAutoDownload(autoDownload);
        f.run(f.controller.start());
        // The steps build on each other: "installing" passes through checking, downloading and
        // ready, because the controller takes each event only in a fitting state.
        if (before != "idle")
            f.checking();
        if (before == "downloading" || before == "ready" || before == "installing") {
            // Downloading starts by itself only with this preference on, so it is switched on for
            // the offer and then set back to the row's value.
            f.preferences.setUpdateAutoDownload(true);
            f.engine.send(UpdateFound {offer(4470)});
            f.preferences.setUpdateAutoDownload(autoDownload);
        }
        if (before == "ready" || before == "installing")
            f.engine.send(UpdateReady {offer(4470)});
        if (before == "installing")
            f.engine.send(UpdateInstallStarted {});
        // Drops the commands sent on the way, so that `sent` is compared with the answer to this
        // one event.
        f.engine.take();

        f.engine.send(event);
        QFETCH(UpdateState, after);
        QVERIFY(f.controller.state() == after);
        QFETCH(QStringList, sent);
        QCOMPARE(f.engine.calls, sent);
    }

    void aVerificationFailureNamesTheDownloadedBuildForGood()
    {
        Fixture f;
        // 25 builds go into a list that keeps 20, leaving 5005 to 5024. Adding 5030 at the front
        // then pushes out 5005.
        for (qint64 build = 5000; build < 5025; ++build)
            f.preferences.addUpdateFailedBuild(build);
        f.run(f.controller.start());
        f.checking();
        f.engine.send(UpdateFound {offer(5030)});
        f.engine.take();
        // The event names no build, so the controller has to take 5030 from the download in
        // progress.
        f.engine.send(UpdateFailed {UpdateErrorKind::verification, std::nullopt});
        QCOMPARE(f.engine.calls, QStringList {"discard"});
        QVERIFY(f.controller.state() == UpdateState(UpdateError {UpdateErrorKind::verification}));
        const QList<qint64> failed = f.preferences.getUpdateFailedBuilds();
        QCOMPARE(failed.size(), 20);
        QCOMPARE(failed.first(), 5030);
        QVERIFY(!failed.contains(5005));

        // Offered again, it is skipped for good.
        f.checking();
        f.engine.send(UpdateFound {offer(5030)});
        QCOMPARE(f.engine.calls, QStringList {"decline:true"});
    }

    void aCheckWithoutAnswerEndsAsUnknownAndChecksGoOn()
    {
        Fixture f;
        f.run(f.controller.start());
        QVERIFY(f.nextCheckAfter(5s));
        // Stops one millisecond short of the limit to show that the check ends exactly at it, not
        // before.
        f.clock.advance(UpdateController::kCheckWatchdog - 1ms);
        QVERIFY(f.controller.state() == UpdateState(UpdateChecking {}));
        f.clock.advance(1ms);
        QVERIFY(f.controller.state() == UpdateState(UpdateError {UpdateErrorKind::unknown}));
        QCOMPARE(f.controller.failureCount(), 1);
        // The missing answer counts as the first failure, hence the first back-off step of 5
        // minutes.
        QVERIFY(f.nextCheckAfter(5min));
        // A late answer to the forgotten check ends the new one.
        f.engine.send(UpdateNotFound {});
        QVERIFY(f.controller.state() == UpdateState(UpdateUpToDate {}));
        // The answer has ended the new check, so its time limit passes without turning the state
        // into an error.
        f.clock.advance(UpdateController::kCheckWatchdog);
        QVERIFY(f.controller.state() == UpdateState(UpdateUpToDate {}));
    }

    void aManualCheckDuringAnAutomaticOneChangesNothing()
    {
        Fixture f;
        f.run(f.controller.start());
        QVERIFY(f.nextCheckAfter(5s));
        f.run(f.controller.checkNow());
        // The log was cleared when the automatic check began, so a second "check" would be seen.
        QVERIFY(f.engine.calls.isEmpty());
        f.engine.send(UpdateNotFound {});
        QCOMPARE(f.controller.lastChecked(), f.clock.now());
        // A manual check resets the schedule when it ends.
        f.clock.advance(1h);
        // An hour of the 6 hour wait is gone by now. The next check comes a full 6 hours after
        // this one ends, not at the 5 hours left over.
        f.checking();
        f.engine.send(UpdateNotFound {});
        QVERIFY(f.nextCheckAfter(6h));
    }

    // A failed command turns into an error only while the state is the one it was sent in.
    void failedCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<UpdateErrorKind>("kind");
        QTest::newRow("check") << "check" << UpdateErrorKind::unknown;
        QTest::newRow("download") << "download" << UpdateErrorKind::unknown;
        QTest::newRow("installAndRelaunch")
            << "installAndRelaunch" << UpdateErrorKind::installation;
    }
    void failedCommands()
    {
        QFETCH(QString, command);
        QFETCH(UpdateErrorKind, kind);
        Fixture f;
        // Four more commands fail in every row. "configure" and "installOnQuit" are sent on the
        // way, and their failure must not become the state; the error code is not "unconfigured",
        // so updates stay on.
        f.engine.failing = {command, "configure", "installOnQuit", "decline", "discard"};
        f.run(f.controller.start());
        f.run(f.controller.checkNow());
        // Each row goes only as far as its own command: checkNow() sends "check", the offer
        // triggers "download", and restartNow() sends "installAndRelaunch".
        if (command != "check") {
            f.engine.send(UpdateFound {offer(4470)});
            if (command != "download") {
                f.engine.send(UpdateReady {offer(4470)});
                QVERIFY(f.controller.readyPromptVisible());
                f.run(f.controller.restartNow());
            }
        }
        QVERIFY(f.controller.state() == UpdateState(UpdateError {kind}));
    }

    void changingTheChannel()
    {
        Fixture f;
        // Keeps the offer below waiting as available, without a download, so that changing the
        // channel has something to decline.
        f.preferences.setUpdateAutoDownload(false);
        f.run(f.controller.start());
        f.engine.take();
        QSignalSpy changes(&f.controller, &UpdateController::changed);
        // Not stored yet: the same channel is still stored and checked at once.
        f.run(f.controller.setChannel(UpdateChannel::stable));
        QCOMPARE(f.preferences.getUpdateChannel(), "stable");
        QCOMPARE(f.engine.take(), (QStringList {"configure:stable", "check"}));
        f.engine.send(UpdateFound {offer(4470)});
        // The channel is stored by now, so choosing it again sends nothing and leaves the offer
        // pending.
        f.run(f.controller.setChannel(UpdateChannel::stable));
        QVERIFY(f.engine.calls.isEmpty());

        // A pending offer is declined before the new channel is checked.
        f.run(f.controller.setChannel(UpdateChannel::beta));
        QCOMPARE(f.engine.take(), (QStringList {"configure:beta", "decline:false", "check"}));
        QVERIFY(f.controller.state() == UpdateState(UpdateChecking {}));
        QCOMPARE(f.controller.channel(), UpdateChannel::beta);
        QVERIFY(changes.size() >= 4);
    }

    void turningOnAutomaticDownloadFetchesTheOffer()
    {
        Fixture f;
        f.preferences.setUpdateAutoDownload(false);
        f.run(f.controller.start());
        f.checking();
        f.engine.send(UpdateFound {offer(4470)});
        // The waiting offer is fetched at once, without another check.
        f.run(f.controller.setAutoDownload(true));
        QCOMPARE(f.engine.calls, QStringList {"download"});
        QVERIFY(f.preferences.getUpdateAutoDownload());
    }

    void postponingHidesOnlyBuildsThatAreNotRequired()
    {
        Fixture f;
        f.run(f.controller.start());
        f.checking();
        // The second argument marks the build as required, so postpone() cannot hide its prompt.
        f.engine.send(UpdateReady {offer(4470, true)});
        f.controller.postpone();
        QVERIFY(f.controller.readyPromptVisible());

        f.checking();
        f.engine.send(UpdateFailed {UpdateErrorKind::network, {}});
        f.checking();
        f.engine.send(UpdateReady {offer(4471)});
        // postpone() is not called again: the earlier call still holds and hides this build, which
        // is not required.
        QVERIFY(!f.controller.readyPromptVisible());
    }
};

ORVEX_TEST_MAIN(UpdateControllerTest)
#include "tst_update_controller.moc"
