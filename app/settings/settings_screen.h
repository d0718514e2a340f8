#pragma once

#include "app/app_export.h"

#include <QScrollArea>

#include <functional>

namespace orvex {

class Clock;
class DisplayController;
class NativeNotificationsSetting;
class OrvexApi;
class SoftwareUpdateSection;
class UpdateController;
class VoiceSettingsStore;

struct SettingsScreenInputs {
    OrvexApi &api;
    DisplayController &display;
    NativeNotificationsSetting &notifications;
    VoiceSettingsStore &voice;
    Clock &clock;
    // Without one the page ends with the build's display text.
    UpdateController *updates = nullptr;
    // The shell's restart into a staged build.
    std::function<void()> restartForUpdate;
};

// The Settings page: display mode, notification banners, the voice assistant's input, the way
// into the account preferences and software updates. It keeps no state: every control reads its
// owner and writes straight back.
class ORVEX_APP_EXPORT SettingsScreen : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsScreen(SettingsScreenInputs inputs, QWidget *parent = nullptr);

    // Brings the update section into view (the menu's "Check for Updates…").
    void revealUpdates();

private:
    SoftwareUpdateSection *_updates = nullptr;
};

} // namespace orvex
