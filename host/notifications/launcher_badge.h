#pragma once

#include <QDBusConnection>

namespace orvex::host {

// The count on the application's launcher icon, through the launcher-entry signal that docks
// and panels listen to. Sending succeeds whether or not anything listens.
class LauncherBadge {
public:
    explicit LauncherBadge(QDBusConnection bus);

    // Shows `count` when it is 1 or more; hides the badge otherwise.
    void show(qint64 count);

    static inline const QString kApplicationUri
        = QStringLiteral("application://orvextolvin.desktop");

private:
    QDBusConnection _bus;
};

} // namespace orvex::host
