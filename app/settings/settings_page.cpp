/*
 * Builds the settings page and connects it to the places where its values are kept. One adapter
 * object serves as both the notification setting and the voice store. Banner settings go to the
 * shell's notification object while there is one and to the local preferences otherwise; voice
 * settings go straight to the preferences. The page owns the adapter.
 */
#include "app/settings/settings_screen.h"

#include "app/alerts/native_notifications.h"

#include "app/settings/settings_stores.h"
#include "app/shared/page_context.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shared/unavailable_page.h"

namespace orvex {

namespace {

// The page's view of the local preferences file, and of the shell's banners when there is a
// host to show them.
class PreferencesStores : public NativeNotificationsSetting, public VoiceSettingsStore {
public:
    PreferencesStores(UiPreferences &preferences, NativeNotifications *notifications)
        : NativeNotificationsSetting(nullptr),
          _preferences(preferences),
          _notifications(notifications)
    {
        // Passes the shell's changes on as this object's own signal, so listeners need only one
        // source.
        if (notifications)
            connect(notifications, &NativeNotifications::changed, this,
                &NativeNotificationsSetting::changed);
    }

    bool enabled() const override
    {
        return _notifications ? _notifications->enabled()
                              : _preferences.getNativeNotificationsEnabled();
    }
    void setEnabled(bool on) override
    {
        if (_notifications) {
            // No signal is emitted on this path; changes are announced through the relay connected
            // in the constructor.
            _notifications->setEnabled(on);
            return;
        }
        _preferences.setNativeNotificationsEnabled(on);
        Q_EMIT changed();
    }
    bool permissionDenied() const override
    {
        // With no notification object there is no permission to ask about, so this is false.
        return _notifications && _notifications->permission() == NotificationPermission::denied;
    }

    QString vaunKey() const override { return _preferences.getVaunKey(); }
    void setVaunKey(const QString &name) override { _preferences.setVaunKey(name); }
    bool vaunHandsFree() const override { return _preferences.getVaunHandsFree(); }
    void setVaunHandsFree(bool on) override { _preferences.setVaunHandsFree(on); }
    bool vaunSilenceEnd() const override { return _preferences.getVaunSilenceEnd(); }
    void setVaunSilenceEnd(bool on) override { _preferences.setVaunSilenceEnd(on); }

private:
    UiPreferences &_preferences;
    // Becomes null if the object is destroyed first, after which the local preferences answer
    // instead.
    QPointer<NativeNotifications> _notifications;
};

} // namespace

PageHost *makeSettingsPage(const PageContext &context)
{
    // SettingsScreen dereferences the display controller without checking it, so the page is not
    // built without one.
    if (!context.display)
        return new UnavailablePage(0xE8B8, QStringLiteral("Settings"),
            QStringLiteral("Settings are not in this version yet."));
    auto *stores = new PreferencesStores(context.preferences, NativeNotifications::of(context.api));
    auto *page = new SettingsScreen(context, {*stores, *stores});
    // The screen's controls hold references to the adapter, so it has to live as long as the page.
    stores->setParent(page);
    QObject::connect(&context.commands, &ShellCommands::settingsUpdatesFocusChanged, page,
        &SettingsScreen::revealUpdates);
    return page;
}

} // namespace orvex

#include "moc_settings_stores.cpp"
