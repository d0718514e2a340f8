// Renders the Settings page, the account preferences dialog, the update views and the
// update-required screen in both palettes to PNG files for checking by eye: under the build tree
// (settings-gallery/), or in the folder ORVEX_SETTINGS_GALLERY_DIR names.
#include "app/core/orvex_api.h"
#include "app/settings/account_preferences_controller.h"
#include "app/settings/account_preferences_dialog.h"
#include "app/settings/settings_screen.h"
#include "app/settings/settings_stores.h"
#include "app/shell/update_required_screen.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/modal_overlay.h"
#include "app/update/software_update_section.h"
#include "app/update/update_dialogs.h"
#include "app/update/update_ready_banner.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"
#include "tests/update/update_fixture.h"

#include <QDir>
#include <QVBoxLayout>

using namespace orvex;

namespace {

// An empty variable counts as not set. The slash at the end lets callers append a file name
// directly.
QString outputFolder()
{
    const QString chosen = qEnvironmentVariable("ORVEX_SETTINGS_GALLERY_DIR");
    return (chosen.isEmpty() ? test::outputPath(QStringLiteral("settings-gallery")) : chosen)
        + QLatin1Char('/');
}

// Fixed answers for the picture: switched on in the app but denied by the system. The setter
// ignores its value, so nothing done to the page can change what is drawn.
class StoredNotifications : public NativeNotificationsSetting {
public:
    bool enabled() const override { return true; }
    void setEnabled(bool) override { }
    bool permissionDenied() const override { return true; }
};

// Fixed voice settings in the same manner, with hands-free on and silence end off so that both
// states of a switch are in the picture.
class StoredVoice : public VoiceSettingsStore {
public:
    QString vaunKey() const override { return QStringLiteral("f8"); }
    void setVaunKey(const QString &) override { }
    bool vaunHandsFree() const override { return true; }
    void setVaunHandsFree(bool) override { }
    bool vaunSilenceEnd() const override { return false; }
    void setVaunSilenceEnd(bool) override { }
};

// Holds a heading, a list, bold text and an HTML tag, so the picture shows whether the tag is
// drawn as text.
const QString kNotes = QStringLiteral(
    "## Faster charts\n\n- Price charts open **twice as fast**.\n- Panels keep their scroll "
    "position.\n\n<b>raw html stays text</b>");

} // namespace

// Each test sets up a state and hands render() a function that builds the widgets for it. render()
// calls that function once for each palette, so it must make new widgets every time, while the
// sessions and fixtures it captures are shared by both rounds. Apart from the checks that a window
// appears, loading ends and a file is written, nothing is compared: the pictures are for the eye.
class SettingsGalleryTest : public QObject {
    Q_OBJECT

    // `build` makes the content for one palette; `height` 0 sizes it to its content.
    void render(const QString &name, const std::function<QWidget *(DisplayController &)> &build,
        QSize size, const std::function<void(QWidget *)> &after = {})
    {
        for (auto mode : {DisplayMode::light, DisplayMode::dark}) {
            // Every round has its own preferences, so the mode set for one palette does not carry
            // over to the next. The host is declared last and goes first, before the display
            // controller and the store it depends on.
            test::UpdateFixture store;
            DisplayController display(store.preferences, Brightness::dark);
            display.setMode(mode);
            DisplayModeHost host(display, nullptr);
            host.setContent(build(display));
            host.resize(size);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            // Runs once the host is on screen at its final size, which is when the tests open
            // their dialogs over it.
            if (after)
                after(&host);
            // Handling one event can post others, such as a layout followed by a repaint. Several
            // rounds let these settle before the picture is taken.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            const QString file = outputFolder() + name + QLatin1Char('-') + displayModeName(mode)
                + QStringLiteral(".png");
            QVERIFY(host.grab().save(file));
            // Closes a dialog opened by `after` while its host is still alive. Pages without an
            // overlay skip this.
            if (auto *shown = host.findChild<ModalOverlay *>())
                shown->finish(ModalOverlay::dismissed);
        }
    }

private slots:
    // Saving a picture does not create folders, so the folder has to exist first. mkpath() also
    // succeeds if it is already there.
    void initTestCase() { QVERIFY(QDir().mkpath(outputFolder())); }

    void settingsPage()
    {
        ManualClock clock;
        test::SampleSession session(clock);
        test::UpdateFixture updates;
        // The update controller is started and then postponed before the page is built, so both
        // palettes show the same update state.
        test::await(updates.controller.start());
        updates.controller.postpone();
        StoredNotifications notifications;
        StoredVoice voice;
        test::PageContextFixture pageContext(*session.api, updates.preferences);
        render(QStringLiteral("settings-page"),
            [&](DisplayController &display) -> QWidget * {
                // The context outlives each round but the display controller does not, so the
                // pointer is set anew for every page before the page is built from it.
                pageContext.context.display = &display;
                pageContext.context.updates = &updates.controller;
                return new SettingsScreen(pageContext.context, {notifications, voice});
            },
            {820, 1500});
    }

    void preferencesWithOneSectionFailed()
    {
        ManualClock clock;
        test::SampleSession session(clock);
        // Fails the channels alone, so the dialog still opens with its other sections. The fault
        // stays in place for both palettes.
        session.backend.injectFault(QStringLiteral("/api/v1/preferences?name=alert_channels"), {});
        render(
            QStringLiteral("preferences-dialog"),
            [](DisplayController &) -> QWidget * { return new QWidget; }, {760, 760},
            [&](QWidget *host) {
                // The dialog loads when it is opened; without this wait the picture would show it
                // still loading.
                auto *overlay = openAccountPreferences(host, *session.api);
                auto *dialog = overlay->findChild<AccountPreferencesDialog *>();
                QTRY_VERIFY(!dialog->controller().loading());
            });
    }

    void updateSectionInEachState_data()
    {
        QTest::addColumn<int>("stage");
        QTest::newRow("checking") << 0;
        QTest::newRow("available") << 1;
        QTest::newRow("downloading") << 2;
        QTest::newRow("ready") << 3;
    }
    void updateSectionInEachState()
    {
        QFETCH(int, stage);
        test::UpdateFixture f;
        // Turned off so that a found update stays at "available" and the download begins with the
        // call made for stage 2.
        f.preferences.setUpdateAutoDownload(false);
        f.run(f.controller.start());
        f.checking();
        const UpdateCandidate candidate = test::offer(4470, false, kNotes);
        // Stage 0 stays as checking() left it. Stage 2 needs the found update first, then the
        // download, then a progress of 0.42, which is 42 percent. Stage 3 reports the update as
        // ready without those steps.
        if (stage == 1 || stage == 2)
            f.engine.send(UpdateFound {candidate});
        if (stage == 2) {
            f.run(f.controller.download());
            f.engine.send(UpdateDownloadProgress {0.42});
        }
        if (stage == 3)
            f.engine.send(UpdateReady {candidate});
        // The row's name becomes part of the file name, for example "update-downloading", so the
        // four stages do not overwrite each other.
        render(QStringLiteral("update-") + QTest::currentDataTag(),
            [&f](DisplayController &) -> QWidget * {
                auto *page = new QWidget;
                auto *column = new QVBoxLayout(page);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(new UpdateReadyBanner(f.controller, {}));
                auto *section = new SoftwareUpdateSection(f.controller, {}, f.clock);
                section->setContentsMargins(16, 16, 16, 16);
                column->addWidget(section);
                // Takes up the height that is left over, which keeps the banner and the section at
                // the top.
                column->addStretch(1);
                return page;
            },
            {620, 620});
    }

    void restartQuestionAndNotes()
    {
        test::UpdateFixture f;
        f.staged(test::offer(4470));
        // The empty widget is only a backdrop: the question is opened over it afterwards, with two
        // reasons not to restart in its list.
        render(
            QStringLiteral("update-restart-confirm"),
            [](DisplayController &) -> QWidget * { return new QWidget; }, {620, 420},
            [](QWidget *host) {
                openRestartConfirmation(host,
                    {QStringLiteral("Your Vaun voice session"),
                        QStringLiteral("Unsaved changes to your AAPL note")});
            });
        render(
            QStringLiteral("update-release-notes"),
            [](DisplayController &) -> QWidget * { return new QWidget; }, {720, 520},
            [&f](QWidget *host) { showReleaseNotesDialog(host, "0.2.4470", kNotes, f.clock); });
    }

    void updateRequiredScreen()
    {
        render(QStringLiteral("update-required"),
            [](DisplayController &) -> QWidget * {
                return new UpdateRequiredScreen(QStringLiteral("0.1.1+4466"), "0.2.0");
            },
            {720, 420});
    }
};

ORVEX_TEST_MAIN(SettingsGalleryTest)
#include "tst_settings_gallery.moc"
