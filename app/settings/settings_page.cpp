#include "app/settings/settings_screen.h"

#include "app/settings/settings_stores.h"
#include "app/shared/page_context.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shared/unavailable_page.h"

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

PageHost *makeSettingsPage(const PageContext &context)
{
    if (!context.display)
        return new UnavailablePage(0xE8B8, QStringLiteral("Settings"),
            QStringLiteral("Settings are not in this version yet."));
    auto *stores = new PreferencesStores(context.preferences, nullptr);
    auto *page = new SettingsScreen(context, {*stores, *stores});
    stores->setParent(page);
    QObject::connect(&context.commands, &ShellCommands::settingsUpdatesFocusChanged, page,
        &SettingsScreen::revealUpdates);
    return page;
}

} // namespace orvex
