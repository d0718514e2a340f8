/*
 * Lays out the settings as a scrolling column of cards, each wrapping one control body. The
 * notification and account bodies follow a change signal through a local refresh function, while
 * the voice controls read their store as they are built and write to it on each click or choice.
 * The stores and services are held by reference, so they have to outlive the screen. The update
 * card appears only when the context supplies an update service; otherwise a build label takes its
 * place.
 */
#include "app/settings/settings_screen.h"

#include "app/core/build_info.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/settings/account_preferences_dialog.h"
#include "app/settings/display_mode_picker.h"
#include "app/settings/settings_stores.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"
#include "app/update/software_update_section.h"
#include "base/task_runner.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kDisplayIcon = 0xE40A; // palette
constexpr char32_t kNotificationsIcon = 0xE7F4; // notifications
constexpr char32_t kVoiceIcon = 0xE029; // mic
constexpr char32_t kAccountIcon = 0xE853; // account_circle
constexpr char32_t kUpdateIcon = 0xE923; // system_update_alt

QWidget *notificationsSwitch(NativeNotificationsSetting &notifications)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new SwitchRow(QStringLiteral("Notification banners and dock badge"),
        QStringLiteral("A macOS banner for each new alert, and the unread count on the Dock icon."),
        {14}, {12.5, 400, 0, 1.35});
    row->setObjectName(QStringLiteral("settings-native-notifications"));
    column->addWidget(row);
    auto *blocked = new StyledText(
        QStringLiteral("macOS is blocking notifications for OrvexTolvin, so there are no banners "
                       "and no Dock badge. Turn them on in System Settings > Notifications."),
        {12.5, 400, 0, 1.4}, &negative);
    blocked->setObjectName(QStringLiteral("settings-native-notifications-blocked"));
    blocked->setMaxLines(4);
    blocked->setContentsMargins(0, 10, 0, 0);
    column->addSpacing(10);
    column->addWidget(blocked);
    // One function sets both widgets, for the first display and for later changes. The warning
    // needs both conditions: with banners switched off, a macOS block makes no difference and
    // stays hidden.
    const auto refresh = [&notifications, row, blocked] {
        row->setChecked(notifications.enabled());
        blocked->setVisible(notifications.enabled() && notifications.permissionDenied());
    };
    // Using body as the context object ends the connection when body is destroyed, so the captured
    // row and label pointers are not used after that.
    QObject::connect(&notifications, &NativeNotificationsSetting::changed, body, refresh);
    // clicked() comes from the user, not from setChecked(), so refresh() cannot write back to the
    // store.
    QObject::connect(row, &QAbstractButton::clicked, body,
        [&notifications](bool on) { notifications.setEnabled(on); });
    refresh();
    return body;
}

// The voice assistant's three input controls, each read from the store when it is built.
class VaunSettings : public QWidget {
public:
    explicit VaunSettings(VoiceSettingsStore &voice) : _voice(voice)
    {
        setObjectName(QStringLiteral("settings-vaun"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        _keyRow = new QHBoxLayout;
        _keyRow->addWidget(new StyledText(QStringLiteral("Hold to talk key"), {13}, &ink));
        _keyRow->addStretch(1);
        column->addLayout(_keyRow);
        // Needs _keyRow to exist already, and comes after the stretch so that the drop-down sits
        // at the right edge.
        showKey();

        auto *handsFree = new SwitchRow(QStringLiteral("Hands-free listening"),
            QStringLiteral("Continuous microphone capture with server voice detection."));
        handsFree->setObjectName(QStringLiteral("settings-vaun-hands-free"));
        // Read once: this widget connects to no change signal from the store, so a value changed
        // elsewhere shows only after the widget is rebuilt.
        handsFree->setChecked(voice.vaunHandsFree());
        connect(handsFree, &QAbstractButton::clicked, this,
            [&voice](bool on) { voice.setVaunHandsFree(on); });
        auto *silence = new SwitchRow(QStringLiteral("Send 600 ms silence on release"),
            QStringLiteral("Experimental: waits through a short silent pause after release. Off "
                           "ends input immediately."));
        silence->setObjectName(QStringLiteral("settings-vaun-silence-end"));
        silence->setChecked(voice.vaunSilenceEnd());
        connect(silence, &QAbstractButton::clicked, this,
            [&voice](bool on) { voice.setVaunSilenceEnd(on); });
        column->addWidget(handsFree);
        column->addWidget(silence);
    }

private:
    // The drop-down shows the stored key; a choice stores it and shows it anew.
    void showKey()
    {
        const QList<CompactDropdownItem> keys {
            {QStringLiteral("rightOption"), QStringLiteral("Right Alt (default)"),
                QStringLiteral("rightOption")},
            {QStringLiteral("leftOption"), QStringLiteral("Left Alt"),
                QStringLiteral("leftOption")},
            {QStringLiteral("f8"), QStringLiteral("F8"), QStringLiteral("f8")},
        };
        auto *dropdown
            = new CompactDropdown(keys, QVariant(_voice.vaunKey()), [this](const QVariant &value) {
                  // A callback without a valid value leaves the stored key and the drop-down as
                  // they are.
                  if (!value.isValid())
                      return;
                  _voice.setVaunKey(value.toString());
                  // The chosen entry's menu is still closing.
                  QTimer::singleShot(0, this, [this] { showKey(); });
              });
        dropdown->setObjectName(QStringLiteral("settings-vaun-key"));
        // Null only on the first call, from the constructor; later calls swap the new drop-down
        // into the same place in the row.
        if (_key) {
            _keyRow->replaceWidget(_key, dropdown);
            // The old drop-down exists until its deferred deletion, so its name is cleared to let
            // a lookup by name find only the new one.
            _key->setObjectName({});
            _key->deleteLater();
        } else {
            _keyRow->addWidget(dropdown);
        }
        // Has to come last, because the code above still needs the pointer to the old drop-down.
        _key = dropdown;
    }

    VoiceSettingsStore &_voice;
    QHBoxLayout *_keyRow;
    CompactDropdown *_key = nullptr;
};

QWidget *accountRow(OrvexApi &api)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *text = new StyledText({}, {13, 400, 0, 1.5}, &muted);
    text->setObjectName(QStringLiteral("settings-account-text"));
    text->setMaxLines(3);
    column->addWidget(text);
    auto *open = new KitButton(KitButton::Kind::outlined, QStringLiteral("Open Preferences"));
    open->setObjectName(QStringLiteral("settings-open-preferences"));
    open->setBorderColor(&line);
    column->addWidget(open, 0, Qt::AlignLeft);
    // Runs once at the end and again on each change signal from the API, so signing in or out
    // while the page is open swaps the text and shows or hides the button.
    const auto refresh = [&api, text, open] {
        const bool signedIn = api.authenticated();
        text->setText(signedIn
                ? QStringLiteral("Your name, news digest and favorites alerts are saved to your "
                                 "OrvexTolvin account.")
                : QStringLiteral("Sign in to manage your name, news digest and favorites alerts."));
        open->setVisible(signedIn);
    };
    QObject::connect(&api, &OrvexApi::changed, body, refresh);
    // showAccountPreferences() returns a coroutine task that lasts until the dialog closes, so it
    // is handed to spawn() and the click handler does not wait for it. body serves both as the
    // task's context and as the widget whose window the dialog covers.
    QObject::connect(open, &QAbstractButton::clicked, body,
        [&api, body] { spawn(body, showAccountPreferences(body, api), {}); });
    refresh();
    return body;
}

} // namespace

SettingsScreen::SettingsScreen(
    const PageContext &context, SettingsScreenStores stores, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settings-screen"));
    // The content follows the viewport's width, which suits the hidden horizontal scroll bar: the
    // cards reflow and only the height scrolls.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settings-content"));
    content->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *columnHost = new QWidget;
    // 32 is the left and right margin of 16 each, so column and margins together stop growing at
    // 760.
    columnHost->setMaximumWidth(760 - 32);
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    outer->addWidget(columnHost, 1);
    // Takes the width the column cannot use. In a viewport 1000 wide, 968 remain inside the
    // margins; the column gets 728 and this spacer 240, which keeps the column at the left.
    outer->addStretch(0);

    // context.display must not be null here; makeSettingsPage() checks it before building the
    // screen.
    column->addWidget(
        new SectionCard(QStringLiteral("Display"), new DisplayModePicker(*context.display),
            {.subtitle = QStringLiteral("Choose how OrvexTolvin looks."),
                .icon = kDisplayIcon,
                .padding = {12, 12, 12, 12}}));
    column->addWidget(
        new SectionCard(QStringLiteral("Notifications"), notificationsSwitch(stores.notifications),
            {.subtitle = QStringLiteral("Reach you when OrvexTolvin is in the background."),
                .icon = kNotificationsIcon,
                .padding = {12, 8, 12, 8}}));
    column->addWidget(new SectionCard(QStringLiteral("Vaun voice"), new VaunSettings(stores.voice),
        {.subtitle = QStringLiteral("Changes apply to your next session."),
            .icon = kVoiceIcon,
            .padding = {10, 10, 10, 10}}));
    column->addWidget(new SectionCard(QStringLiteral("Account"), accountRow(context.api),
        {.subtitle = QStringLiteral("Profile, news and alert preferences."),
            .icon = kAccountIcon,
            .padding = {10, 10, 10, 10}}));
    // _updates is set only in this branch, and revealUpdates() relies on that to tell whether
    // there is a section to show.
    if (context.updates) {
        _updates
            = new SoftwareUpdateSection(*context.updates, context.restartForUpdate, context.clock);
        auto *card = new SectionCard(QStringLiteral("Software Update"), _updates,
            {.subtitle = QStringLiteral("Keep OrvexTolvin current."),
                .icon = kUpdateIcon,
                .padding = {12, 12, 12, 12}});
        card->setObjectName(QStringLiteral("settings-software-update"));
        column->addWidget(card);
    } else {
        auto *build = new StyledText(BuildInfo::current().display(), {12}, &muted);
        build->setObjectName(QStringLiteral("settings-build"));
        column->addWidget(build);
    }
    // Takes up spare height in a tall window, so the cards stay together at the top and are not
    // stretched.
    column->addStretch(1);
    // Hands the content over to the scroll area. This comes after the layout is in place, as
    // QScrollArea requires for the content to be sized and shown properly.
    setWidget(content);
}

void SettingsScreen::revealUpdates()
{
    // A request to show updates does nothing when the screen has only the build label.
    if (_updates)
        _updates->reveal();
}

} // namespace orvex

#include "moc_settings_screen.cpp"
