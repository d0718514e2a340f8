/*
 * Builds the Settings page over in-memory stores, clicks its real widgets by object name, and
 * checks both the stores and the page's texts. SettingsFixture holds the clock, the signed-in
 * sample session, the preferences file, the display controller, the fakes and the page, so a test
 * starts with fresh state. Changes enter from either end: a click has to reach the store, and a
 * store's signal has to reach the page. The fakes are public fields, which lets a test set a
 * starting value or read the result without going through the page.
 */
#include "app/core/orvex_api.h"
#include "app/settings/display_mode_picker.h"
#include "app/settings/settings_screen.h"
#include "app/settings/settings_stores.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/display_mode_switch.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/display_controller.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/styled_text.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"
#include "tests/update/update_fixture.h"

#include <QAbstractButton>
#include <QTemporaryDir>

using namespace orvex;

// Registers the enums as metatypes so that the columns of displayStatus_data() can hold them. The
// macro has to stand outside any namespace, hence the qualified names.
Q_DECLARE_METATYPE(orvex::DisplayMode)
Q_DECLARE_METATYPE(orvex::Brightness)

namespace {

// Keeps the switch state in plain fields. setEnabled() emits changed() even when the value stays
// the same; a test that writes a field directly has to emit changed() itself, or the page hears
// nothing.
class FakeNotifications : public NativeNotificationsSetting {
public:
    bool on = true;
    bool denied = false;
    bool enabled() const override { return on; }
    void setEnabled(bool value) override
    {
        on = value;
        Q_EMIT changed();
    }
    bool permissionDenied() const override { return denied; }
};

// Holds the voice choices in plain fields and has no signal for a change made here. A test that
// presets a field therefore does so before it builds the screen that is to show it.
class MemoryVoice : public VoiceSettingsStore {
public:
    QString key = "rightOption";
    bool handsFree = false;
    bool silence = false;
    QString vaunKey() const override { return key; }
    void setVaunKey(const QString &name) override { key = name; }
    bool vaunHandsFree() const override { return handsFree; }
    void setVaunHandsFree(bool on) override { handsFree = on; }
    bool vaunSilenceEnd() const override { return silence; }
    void setVaunSilenceEnd(bool on) override { silence = on; }
};

// Member order matters: session takes the clock, preferences takes a path inside dir, and display
// takes preferences, so each must be declared after what it uses. The screen comes last and is
// destroyed first, while the stores and controllers it works with still exist.
struct SettingsFixture {
    explicit SettingsFixture(UpdateController *updates = nullptr)
        : session(clock),
          preferences(dir.filePath("ui_preferences.json")),
          display(preferences, Brightness::dark)
    {
        // The context is completed before the screen is built from it, because the choice of the
        // last card depends on whether updates is null.
        pageContext.context.display = &display;
        pageContext.context.updates = updates;
        screen = std::make_unique<SettingsScreen>(pageContext.context, stores());
        screen->resize(760, 900);
        screen->show();
    }
    ManualClock clock;
    test::SampleSession session;
    QTemporaryDir dir;
    UiPreferences preferences;
    DisplayController display;
    FakeNotifications notifications;
    MemoryVoice voice;
    test::PageContextFixture pageContext {*session.api, preferences};
    std::unique_ptr<SettingsScreen> screen;

    // Hands out the fixture's own fakes, so that a second screen built from them writes to the
    // same objects the test inspects.
    SettingsScreenStores stores() { return {notifications, voice}; }
};

} // namespace

// The Settings page reads every control from its owner and writes straight back.
class SettingsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void displayStatus_data()
    {
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<Brightness>("platform");
        QTest::addColumn<QString>("text");
        QTest::newRow("auto, dark Mac")
            << DisplayMode::automatic << Brightness::dark
            << "Following your Mac, which is using dark appearance right now.";
        QTest::newRow("auto, light Mac")
            << DisplayMode::automatic << Brightness::light
            << "Following your Mac, which is using light appearance right now.";
        // Mode and platform differ in this row, so a sentence that followed the platform instead
        // of the mode would fail.
        QTest::newRow("dark") << DisplayMode::dark << Brightness::light
                              << "Stays dark whatever your Mac is set to.";
    }
    void displayStatus()
    {
        QFETCH(DisplayMode, mode);
        QFETCH(Brightness, platform);
        // QTEST looks up the "text" column of the current row by itself, which is why there is no
        // QFETCH for it.
        QTEST(displayModeStatus(mode, platform), "text");
    }

    void choosingAModeReachesEveryPicker()
    {
        SettingsFixture f;
        // This picker lives outside the screen and is tied to it only through f.display. A click
        // on the page's card must therefore pass through the controller to check the matching
        // button here, and the other way round.
        DisplayModeSwitch sidebar(f.display);
        f.screen->findChild<QAbstractButton *>("display-mode-card-dark")->click();
        QCOMPARE(f.display.mode(), DisplayMode::dark);
        QVERIFY(f.screen->findChild<QAbstractButton *>("display-mode-card-dark")->isChecked());
        QVERIFY(!f.screen->findChild<QAbstractButton *>("display-mode-card-auto")->isChecked());
        QVERIFY(sidebar.findChild<QAbstractButton *>("display-mode-switch-dark")->isChecked());
        QCOMPARE(f.screen->findChild<StyledText *>("display-mode-status")->text(),
            "Stays dark whatever your Mac is set to.");
        // The Mac's appearance changes the status, not the choice.
        sidebar.findChild<QAbstractButton *>("display-mode-switch-auto")->click();
        // The fixture started the platform at dark, so this is a real change. In automatic mode it
        // moves the sentence from dark to light.
        f.display.updatePlatformBrightness(Brightness::light);
        QCOMPARE(f.screen->findChild<StyledText *>("display-mode-status")->text(),
            "Following your Mac, which is using light appearance right now.");
        QVERIFY(f.screen->findChild<QAbstractButton *>("display-mode-card-auto")->isChecked());
    }

    void theBlockedSentenceShowsOnlyWhileBannersAreOn()
    {
        SettingsFixture f;
        f.notifications.denied = true;
        // The field was written directly, so the signal is sent by hand to make the page read the
        // permission again.
        Q_EMIT f.notifications.changed();
        auto *blocked = f.screen->findChild<QWidget *>("settings-native-notifications-blocked");
        QVERIFY(blocked->isVisible());
        // The banners start switched on, so one click turns them off. The permission is still
        // denied at that point, which shows that the sentence needs both conditions.
        f.screen->findChild<QAbstractButton *>("settings-native-notifications")->click();
        QVERIFY(!f.notifications.on);
        // isHidden() looks at the widget's own state, whereas !isVisible() would also hold if a
        // parent were hidden.
        QVERIFY(blocked->isHidden());
    }

    void voiceChoicesAreStored()
    {
        SettingsFixture f;
        f.voice.key = "f8";
        f.pageContext.context.updates = nullptr;
        // The fixture's own screen was built while the key was still "rightOption". A second one
        // is made here so that it reads "f8" from the store at construction. It is never shown,
        // which does not stop click() from working.
        SettingsScreen screen(f.pageContext.context, f.stores());
        auto *key = screen.findChild<CompactDropdown *>("settings-vaun-key");
        // Index 2 is the third entry of the dropdown, so reordering the key choices breaks this
        // check.
        QCOMPARE(key->selectedIndex(), 2);
        screen.findChild<QAbstractButton *>("settings-vaun-hands-free")->click();
        QVERIFY(f.voice.handsFree);
    }

    void theLastCardDependsOnTheUpdateController()
    {
        SettingsFixture without;
        QVERIFY(!without.screen->findChild<QWidget *>("settings-software-update"));
        QCOMPARE(without.screen->findChild<StyledText *>("settings-build")->text(),
            BuildInfo::current().display());
        QVERIFY(without.screen->findChild<QWidget *>("settings-open-preferences")->isVisible());

        test::UpdateFixture updates;
        // A controller in the context swaps the build line for the update card; the two never
        // appear together in these checks.
        SettingsFixture with(&updates.controller);
        QVERIFY(with.screen->findChild<QWidget *>("settings-software-update"));
        QVERIFY(!with.screen->findChild<QWidget *>("settings-build"));
    }

    void signedOutTheAccountRowOnlyExplains()
    {
        SettingsFixture f;
        test::await(f.session.api->signOut());
        QCOMPARE(f.screen->findChild<StyledText *>("settings-account-text")->text(),
            "Sign in to manage your name, news digest and favorites alerts.");
        // The button was visible while signed in, as the previous test checks. Signing out hides
        // it but keeps it in the widget tree, so findChild still returns it.
        QVERIFY(f.screen->findChild<QWidget *>("settings-open-preferences")->isHidden());
    }
};

ORVEX_TEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
