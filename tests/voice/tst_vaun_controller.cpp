#include "app/shared/ui_preferences.h"
#include "app/voice/vaun_controller.h"
#include "app/voice/vaun_hud.h"
#include "app/voice/vaun_usage_ledger.h"
#include "app/voice/vaun_usage_store.h"
#include "sample_backend/voice_live_conversation.h"
#include "sample_backend/voice_routes.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"
#include "tests/voice/fake_live_audio.h"

#include <QKeyEvent>
#include <QTemporaryDir>

using namespace orvex;

namespace {

// The Qt key stays the same for all events made here; the tests tell keys apart by scan code
// alone, and 108 is the code of the default talk key, Right Alt.
QKeyEvent talkKey(QEvent::Type type, quint32 scanCode = 108, bool repeat = false)
{
    return QKeyEvent(type, Qt::Key_AltGr, Qt::NoModifier, scanCode, 0, 0, QString(), repeat);
}

// The controller of the sample's ordinary user over its Panels workspace, its live model
// stand-in and a fake host audio.
struct Fixture {
    Fixture()
    {
        sample::SampleVoice::of(f.session.backend).setStepInterval(0);
        f.load();
        controller = std::make_unique<VaunController>(*f.session.api, *f.workspace, preferences,
            audio, f.clock, std::make_unique<MemoryVaunUsageStore>(), hooks());
    }
    // The controller holds references to the workspace, preferences, audio and clock, so it has to
    // go while they still exist.
    ~Fixture() { controller.reset(); }

    VaunControllerHooks hooks()
    {
        // The hooks capture this fixture by address, so a fixture must stay where it was built.
        // Opening Panels also sets the flag that the controller reads back through panelsShowing;
        // a test clears that flag to imitate the user leaving the page.
        VaunControllerHooks hooks;
        hooks.openPanels = [this] {
            ++opened;
            panelsShowing = true;
        };
        hooks.panelsShowing = [this] { return panelsShowing; };
        hooks.showWidget = [this](const QString &id) {
            shown << id;
            return true;
        };
        hooks.setSidebar = [this](const QString &view) { sidebar << view; };
        return hooks;
    }

    void startLive()
    {
        controller->start();
        QVERIFY(test::PanelsWorkspaceFixture::until([this] {
            return session() && session()->snapshot().status == VaunStatus::connecting
                && voice().receivedFrames().size() >= 2;
        }));
    }

    // One complete push-to-talk turn. The frame has to arrive between press and release, and both
    // key events must be claimed by the controller, which needs a live session.
    void speak()
    {
        const auto down = talkKey(QEvent::KeyPress);
        QVERIFY(controller->handleKey(down));
        audio.fire(LiveMicFrame {QByteArray(640, '\2'), 0.2});
        const auto up = talkKey(QEvent::KeyRelease);
        QVERIFY(controller->handleKey(up));
    }

    // Null until a start has created a session, which is why the waits test the pointer before
    // reading its snapshot.
    VaunSession *session() const { return controller->session(); }
    sample::SampleVoice &voice() { return sample::SampleVoice::of(f.session.backend); }

    test::PanelsWorkspaceFixture f;
    // Declared before preferences, whose file path is built from this directory during
    // construction.
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};
    test::FakeAudio audio;
    bool panelsShowing = false;
    int opened = 0;
    QStringList shown;
    QStringList sidebar;
    std::unique_ptr<VaunController> controller;
};

} // namespace

class VaunControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void talkKeysComeFromThePreference_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("label");
        QTest::addColumn<uint>("scanCode");
        QTest::newRow("left") << "leftOption"
                              << "Left Alt" << 64u;
        QTest::newRow("f8") << "f8"
                            << "F8" << 74u;
        // A stored value that is not recognised, or is absent, falls back to Right Alt, so a
        // damaged preference still leaves a working talk key.
        QTest::newRow("anything else") << "capsLock"
                                       << "Right Alt" << 108u;
        QTest::newRow("missing") << ""
                                 << "Right Alt" << 108u;
    }

    void talkKeysComeFromThePreference()
    {
        QFETCH(QString, stored);
        QFETCH(QString, label);
        QFETCH(uint, scanCode);
        const auto key = talkKeyFromPreference(stored);
        QCOMPARE(talkKeyLabel(key), label);
        QCOMPARE(talkKeyScanCode(key), scanCode);
    }

    void theHudReadsTheSession()
    {
        // 95 seconds are one minute and 35 seconds; seconds are padded to two digits, so 5 reads
        // 0:05.
        QCOMPARE(formatRemaining(95), QStringLiteral("1:35"));
        QCOMPARE(formatRemaining(5), QStringLiteral("0:05"));
        // The hands-free hint leaves out the key label it is given; only the push-to-talk hint
        // names the key.
        QCOMPARE(hudHint(VaunInputMode::handsFree, QString(), QStringLiteral("F8")),
            QStringLiteral("Hands-free listening"));
        QCOMPARE(hudHint(VaunInputMode::pushToTalk, QString(), QStringLiteral("F8")),
            QStringLiteral("Hold F8 or the microphone to speak."));
    }

    void aSpokenTurnSwitchesThePanelAndTheEndIsReportedOnce()
    {
        Fixture x;
        const QString before = *x.f.workspace->activeTabId();
        x.startLive();
        QCOMPARE(x.opened, 1);
        // A second start only opens the page again and asks for the HUD.
        QSignalSpy focus(x.controller.get(), &VaunController::focusRequested);
        x.controller->start();
        QCOMPARE(focus.size(), 1);
        // Still the two frames of the first start: the second call opened no further connection
        // and sent nothing.
        QCOMPARE(x.voice().receivedFrames().size(), 2);
        QTRY_VERIFY(x.audio.count(QStringLiteral("play")) >= 3);

        x.speak();
        QVERIFY(test::PanelsWorkspaceFixture::until(
            [&] { return x.f.workspace->activeTabId() != before; }));
        QCOMPARE(x.session()->heardText(), QStringLiteral("Show me my other panel."));
        // The tab changes before the tool answer is finished; waiting for the working state to end
        // makes the following look at the frames cover the whole tool call.
        QVERIFY(test::PanelsWorkspaceFixture::until(
            [&] { return x.session()->snapshot().status != VaunStatus::working; }));
        // A switch made by the tool sends no cue of its own while the tool waits.
        for (const auto &frame : x.voice().receivedFrames())
            QVERIFY(!frame.contains(QLatin1String("switched to panel")));

        x.controller->stop();
        // Both reports are posted asynchronously after the stop. Comparing with exactly one means
        // a report sent twice before the check would not pass.
        QVERIFY(test::PanelsWorkspaceFixture::until(
            [&] { return x.voice().observations().size() == 1 && x.voice().usage().size() == 1; }));
        const auto &observation = *x.voice().observations().begin();
        QCOMPARE(observation.at("end_reason"), "user_stopped");
        QVERIFY(observation.at("turns").as_array().size() >= 1);
        QVERIFY(x.voice().usage().begin()->at("output_tokens").as_int64() >= 42);
    }

    void quittingEndsTheSessionAndDeliversItsReports()
    {
        Fixture x;
        const QString before = *x.f.workspace->activeTabId();
        x.startLive();
        x.speak();
        // The answered turn brings the model's usage.
        QVERIFY(test::PanelsWorkspaceFixture::until([&] {
            return x.f.workspace->activeTabId() != before
                && x.session()->snapshot().status != VaunStatus::working;
        }));
        // The quit request is itself a task; once it finishes, the reports are compared directly,
        // without polling.
        test::await(x.controller->onExitRequested());
        QVERIFY(!x.session()->isLive());
        // Delivered before the answer lets the application go.
        QCOMPARE(x.voice().observations().size(), qsizetype(1));
        QCOMPARE(x.voice().usage().size(), qsizetype(1));
        QCOMPARE(x.voice().observations().begin()->at("end_reason"), "app_quit");
    }

    void aPanelSwitchByTheUserIsCuedCleanly()
    {
        Fixture x;
        x.startLive();
        QVERIFY(test::PanelsWorkspaceFixture::until([&] {
            return x.session()->snapshot().status != VaunStatus::connecting
                || x.voice().receivedFrames().size() >= 2;
        }));
        const auto tabs = x.f.workspace->state()->tabs();
        // Selecting the tab that is already active would be no switch, so the test picks whichever
        // of the first two tabs is not.
        const QString other = tabs.at(0)->id() == *x.f.workspace->activeTabId() ? tabs.at(1)->id()
                                                                                : tabs.at(0)->id();
        const QString title = x.f.workspace->state()->tabById(other)->title();
        x.f.workspace->selectTab(other);
        QTRY_VERIFY(!x.voice().receivedFrames().isEmpty()
            && x.voice().receivedFrames().last().contains(QLatin1String("switched to panel")));
        // Frames are JSON text, so the quotes around the title appear with a backslash before
        // them. The title is cut to 60 characters in the cue.
        QVERIFY(x.voice().receivedFrames().last().contains(
            QStringLiteral("[The user switched to panel \\\"%1\\\".]").arg(title.left(60))));
    }

    void keysBelongToALiveSessionOnly()
    {
        Fixture x;
        const auto down = talkKey(QEvent::KeyPress);
        // Before a session is live the key is not claimed, so it remains available to the rest of
        // the application.
        QVERIFY(!x.controller->handleKey(down));
        x.startLive();
        // 64 is the scan code of Left Alt, which is not the talk key under the default preference,
        // so it is left alone even while live.
        const auto other = talkKey(QEvent::KeyPress, 64);
        QVERIFY(!x.controller->handleKey(other));
        QVERIFY(x.controller->handleKey(down));
        QVERIFY(x.session()->pressed());
        // The auto-repeat of a held key is claimed too, but it neither ends the press nor begins
        // another.
        const auto repeat = talkKey(QEvent::KeyPress, 108, true);
        QVERIFY(x.controller->handleKey(repeat));
        QVERIFY(x.session()->pressed());
    }

    void signingOutStopsAndSigningInDoesNotRestart()
    {
        Fixture x;
        x.startLive();
        // The user is copied before the session is cleared, so the same account can be signed in
        // again below.
        const auto user = *x.f.session.api->user();
        x.f.session.api->clearSession();
        // Signing out ends the voice session within the call itself; no event needs to be
        // processed first.
        QCOMPARE(x.session()->snapshot().status, VaunStatus::idle);
        x.f.session.api->replaceUser(user);
        // Gives a restart queued by the sign-in the chance to run, so the next check would notice
        // it.
        QCoreApplication::processEvents();
        QVERIFY(!x.session()->isLive());
    }

    void leavingPanelsDuringTheStartStopsTheNewSession()
    {
        Fixture x;
        x.controller->start();
        // Cleared after the start has been requested but before it has finished, since starting
        // opens Panels and sets the flag. The controller has to look again when the session is
        // ready.
        x.panelsShowing = false;
        QVERIFY(test::PanelsWorkspaceFixture::until(
            [&] { return x.session() && !x.controller->starting(); }));
        QVERIFY(!x.session()->isLive());
        // The session is already over here, but the socket closes through the event loop, so the
        // count is polled.
        QTRY_COMPARE(x.voice().openSockets(), 0);
    }
};

ORVEX_TEST_MAIN(VaunControllerTest)
#include "tst_vaun_controller.moc"
