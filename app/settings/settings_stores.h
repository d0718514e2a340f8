#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QString>

namespace orvex {

// The voice assistant's input choices in the local preferences file.
class VoiceSettingsStore {
public:
    virtual ~VoiceSettingsStore() = default;
    // "rightOption", "leftOption" or "f8".
    virtual QString vaunKey() const = 0;
    virtual void setVaunKey(const QString &name) = 0;
    virtual bool vaunHandsFree() const = 0;
    virtual void setVaunHandsFree(bool on) = 0;
    virtual bool vaunSilenceEnd() const = 0;
    virtual void setVaunSilenceEnd(bool on) = 0;
};

// Native banners and the Dock badge: the stored choice and whether the system blocks them.
class ORVEX_APP_EXPORT NativeNotificationsSetting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool permissionDenied() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace orvex
