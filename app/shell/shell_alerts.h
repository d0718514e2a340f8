#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>

namespace orvex {

namespace engine {
class BinaryMessenger;
}

class AlertsBell;
class AlertsController;
class AlertsMonitor;
class DesktopShell;
class NativeNotifications;
class SharedDesktopNotifications;
class UiPreferences;

// The shell's alerts for its whole life: the one inbox, and with a host the desktop banners,
// the launcher badge and the panel-alert monitor. All follow the account by themselves.
class ORVEX_APP_EXPORT ShellAlerts : public QObject {
    Q_OBJECT
public:
    ShellAlerts(DesktopShell &shell, UiPreferences &preferences);
    ~ShellAlerts() override;

    AlertsController &controller() const { return *_controller; }
    // None until a host is attached.
    NativeNotifications *notifications() const { return _notifications; }
    AlertsMonitor *monitor() const { return _monitor; }
    // Banners and badge through the host's notifications channel on `messenger`.
    void attachHost(engine::BinaryMessenger &messenger);
    // The toolbar's bell over the inbox.
    AlertsBell *makeBell();
    // Back in the foreground: the count and panel events are fetched again.
    void resumed();
    // A company's thesis tab on Panels when it has one, else its stock page.
    QCoro::Task<> openAlertSymbol(QString symbol);

private:
    DesktopShell &_shell;
    UiPreferences &_preferences;
    AlertsController *_controller;
    NativeNotifications *_notifications = nullptr;
    std::unique_ptr<SharedDesktopNotifications> _desktop;
    AlertsMonitor *_monitor = nullptr;
};

} // namespace orvex
