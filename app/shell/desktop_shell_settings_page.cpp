/*
 * Builds the settings page and places the update banner in the shell. The page reads and writes
 * the local preferences through one adapter object that it comes to own. Its update controls come
 * from what attachUpdates stored, so attachUpdates must run before the page is built for the page
 * to get them.
 */
#include "app/shell/desktop_shell.h"

#include "app/core/orvex_api.h"
#include "app/settings/settings_screen.h"
#include "app/settings/settings_stores.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/shell_updates.h"
#include "app/ui/notice.h"
#include "app/update/update_ready_banner.h"

#include <QBoxLayout>

namespace orvex {

namespace {

// The page's view of the local preferences file.
class PreferencesStores : public NativeNotificationsSetting, public VoiceSettingsStore {
public:
    PreferencesStores(UiPreferences &preferences, QObject *parent)
        : NativeNotificationsSetting(parent), _preferences(preferences)
    {
    }

    bool enabled() const override { return _preferences.getNativeNotificationsEnabled(); }
    // Listeners are told after the value is stored, and also when it equals the old one, since the
    // two are not compared here.
    void setEnabled(bool on) override
    {
        _preferences.setNativeNotificationsEnabled(on);
        Q_EMIT changed();
    }
    // The system's answer is not asked for in this version.
    bool permissionDenied() const override { return false; }

    QString vaunKey() const override { return _preferences.getVaunKey(); }
    void setVaunKey(const QString &name) override { _preferences.setVaunKey(name); }
    bool vaunHandsFree() const override { return _preferences.getVaunHandsFree(); }
    void setVaunHandsFree(bool on) override { _preferences.setVaunHandsFree(on); }
    bool vaunSilenceEnd() const override { return _preferences.getVaunSilenceEnd(); }
    void setVaunSilenceEnd(bool on) override { _preferences.setVaunSilenceEnd(on); }

private:
    UiPreferences &_preferences;
};

} // namespace

void DesktopShell::attachUpdates(ShellUpdates &updates)
{
    _updates = &updates;
    // The ready banner sits between the toolbar and the pages.
    auto *banner
        = new UpdateReadyBanner(updates.controller(), [&updates] { updates.restartForUpdate(); });
    // The child layouts are searched for the column that holds _area; inserting at its index puts
    // the banner just before it and hands the banner to that layout.
    for (QObject *child : layout()->children()) {
        auto *column = qobject_cast<QVBoxLayout *>(child);
        if (column && column->indexOf(_area) >= 0) {
            column->insertWidget(column->indexOf(_area), banner);
            break;
        }
    }
}

QWidget *DesktopShell::makeSettingsPage()
{
    if (!_display)
        return new EmptyState(0xE8B8, QStringLiteral("Settings"),
            QStringLiteral("Settings are not in this version yet."));
    // One object fills both roles. It starts without a parent because the page that will own it
    // needs it for its own construction.
    auto *stores = new PreferencesStores(_preferences, nullptr);
    SettingsScreenInputs inputs {
        .api = _api,
        .display = *_display,
        .notifications = *stores,
        .voice = *stores,
        .clock = _api.clock(),
        .updates = _updates ? &_updates->controller() : nullptr,
        .restartForUpdate =
            [updates = QPointer<ShellUpdates>(_updates)] {
                // Once the updates object is gone, a restart request does nothing.
                if (updates)
                    updates->restartForUpdate();
            },
    };
    auto *page = new SettingsScreen(inputs);
    stores->setParent(page);
    connect(_commands, &ShellCommands::settingsUpdatesFocusChanged, page,
        &SettingsScreen::revealUpdates);
    return page;
}

} // namespace orvex
