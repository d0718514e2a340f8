#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace orvex {

// The desktop's light or dark preference, read from the freedesktop settings portal
// (org.freedesktop.appearance color-scheme) without waiting for it: light until the portal
// answers, then `brightnessChanged` if it prefers dark. Light when no portal answers.
class ORVEX_APP_EXPORT SystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit SystemAppearance(QObject *parent = nullptr);

    Brightness brightness() const { return _brightness; }

    // The portal's color-scheme value (1 prefers dark, 2 prefers light, 0 no preference), possibly
    // wrapped in D-Bus variants.
    static Brightness brightnessFromColorScheme(const QVariant &value);

signals:
    void brightnessChanged(orvex::Brightness brightness);

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void adopt(Brightness brightness);

    Brightness _brightness = Brightness::light;
    bool _changeSeen = false;
};

} // namespace orvex
