#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/notifications/desktop_notifications.h"
#include "host/notifications/launcher_badge.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace orvex::host {

// Native notifications for the UI program on "orvextolvin/notifications": posts banners to the
// desktop's notification service, sets the launcher badge, reports whether banners can be shown,
// and routes clicks on banners and their buttons back to the UI program, holding the latest one
// until the UI program says "ready".
class NotificationsBridge : public QObject {
    Q_OBJECT
public:
    // The session bus is asked for at the first call, which comes after the first frame.
    using Bus = std::function<QDBusConnection()>;
    explicit NotificationsBridge(
        engine::BinaryMessenger &messenger, Bus bus = [] { return QDBusConnection::sessionBus(); });

    // Brings the main window to the front; installed by the application at start-up.
    void setRaiseMainWindow(std::function<void()> raise) { _raiseMainWindow = std::move(raise); }

private:
    struct Posted {
        QString identifier;
        QVariantMap userInfo;
    };

    QCoro::Task<QVariant> handle(engine::MethodCall call);
    QCoro::Task<QVariant> post(QVariantMap arguments);
    QCoro::Task<QString> authorizationStatus(bool logFailure);
    QCoro::Task<bool> bodyMarkup();
    void clicked(quint32 id, const QString &actionKey);
    void deliver(const QVariantMap &payload, bool raise);
    void forget(quint32 id);
    void sendClick(const QVariantMap &payload);
    DesktopNotifications &service();
    LauncherBadge &badge();

    engine::BinaryMessenger &_messenger;
    engine::MethodChannel _channel;
    Bus _bus;
    std::unique_ptr<DesktopNotifications> _service;
    std::optional<LauncherBadge> _badge;
    std::function<void()> _raiseMainWindow;
    bool _dartReady = false;
    std::optional<QVariantMap> _pendingClick;
    // Banners the service still shows, by the id it gave them, and those ids by our identifiers,
    // so a click finds its banner and posting the same alert again replaces it.
    QHash<quint32, Posted> _posted;
    QHash<QString, quint32> _serviceIds;
    std::optional<bool> _bodyMarkup;
};

} // namespace orvex::host
