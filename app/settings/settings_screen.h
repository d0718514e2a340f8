#pragma once

#include "app/app_export.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QScrollArea>

#include <functional>

namespace orvex {

class NativeNotificationsSetting;
class SoftwareUpdateSection;
class VoiceSettingsStore;

// Where the page's local choices are kept.
struct SettingsScreenStores {
    NativeNotificationsSetting &notifications;
    VoiceSettingsStore &voice;
};

// The Settings page: display mode, notification banners, the voice assistant's input, the way
// into the account preferences and software updates. It keeps no state: every control reads its
// owner and writes straight back.
// Needs the context's display controller; without an update controller there the page ends with
// the build's display text.
class ORVEX_APP_EXPORT SettingsScreen : public QScrollArea, public PageHost {
    Q_OBJECT
public:
    SettingsScreen(
        const PageContext &context, SettingsScreenStores stores, QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    // Brings the update section into view (the menu's "Check for Updates…").
    void revealUpdates();

private:
    SoftwareUpdateSection *_updates = nullptr;
};

// The Settings page, or a note that it is missing while the display controller is.
ORVEX_APP_EXPORT PageHost *makeSettingsPage(const PageContext &context);

} // namespace orvex
