#pragma once

#include "app/app_export.h"
#include "app/update/update_settings.h"

namespace orvex {

class UiPreferences;

// The update choices in the local preferences file: "update_channel", "update_auto_download"
// and "update_failed_builds".
class ORVEX_APP_EXPORT PreferencesUpdateSettings : public UpdateSettings {
public:
    explicit PreferencesUpdateSettings(UiPreferences &preferences) : _preferences(preferences) { }

    std::optional<UpdateChannel> channel() const override;
    void setChannel(UpdateChannel channel) override;
    bool autoDownload() const override;
    void setAutoDownload(bool on) override;
    QList<qint64> failedBuilds() const override;
    void addFailedBuild(qint64 build) override;

private:
    UiPreferences &_preferences;
};

} // namespace orvex
