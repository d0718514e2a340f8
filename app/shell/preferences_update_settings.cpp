/*
 * Adapts the local preferences store to the update settings interface: calls go straight through
 * with nothing cached here, so the preferences object must outlive this one.
 */
#include "app/shell/preferences_update_settings.h"

#include "app/shared/ui_preferences.h"

namespace orvex {

std::optional<UpdateChannel> PreferencesUpdateSettings::channel() const
{
    // The channel is kept as text: setChannel() writes its name and this parses it back.
    return tryParseUpdateChannel(_preferences.getUpdateChannel());
}

void PreferencesUpdateSettings::setChannel(UpdateChannel channel)
{
    _preferences.setUpdateChannel(updateChannelName(channel));
}

bool PreferencesUpdateSettings::autoDownload() const
{
    return _preferences.getUpdateAutoDownload();
}

void PreferencesUpdateSettings::setAutoDownload(bool on)
{
    _preferences.setUpdateAutoDownload(on);
}

QList<qint64> PreferencesUpdateSettings::failedBuilds() const
{
    return _preferences.getUpdateFailedBuilds();
}

void PreferencesUpdateSettings::addFailedBuild(qint64 build)
{
    _preferences.addUpdateFailedBuild(build);
}

} // namespace orvex
