#pragma once

#include "app/alerts/notification_payloads.h"
#include "app/app_export.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvex {

namespace engine {
class BinaryMessenger;
class MethodChannel;
struct MethodCall;
} // namespace engine

// What the application asks of the system's notifications: permission, banners, the launcher
// badge, and the clicks on banners.
class ORVEX_APP_EXPORT NotificationsHost {
public:
    using ClickHandler = std::function<void(const NotificationClick &)>;

    virtual ~NotificationsHost() = default;
    virtual QCoro::Task<NotificationPermission> authorizationStatus() = 0;
    virtual QCoro::Task<NotificationPermission> requestAuthorization() = 0;
    // Throws when the host cannot show the banner.
    virtual QCoro::Task<> post(NotificationBanner banner) = 0;
    virtual QCoro::Task<> setBadge(qint64 count) = 0;
    virtual QCoro::Task<> clearDelivered() = 0;
    // Clicks go to `onClick` from now on; the host is told it may deliver them.
    virtual void listen(ClickHandler onClick) = 0;
    virtual void stopListening() = 0;
};

// The host's "orvextolvin/notifications" channel. One host of the process listens at a time:
// the newest to listen.
class ORVEX_APP_EXPORT ChannelNotificationsHost : public NotificationsHost {
public:
    explicit ChannelNotificationsHost(engine::BinaryMessenger *messenger);
    ~ChannelNotificationsHost() override;

    QCoro::Task<NotificationPermission> authorizationStatus() override;
    QCoro::Task<NotificationPermission> requestAuthorization() override;
    QCoro::Task<> post(NotificationBanner banner) override;
    QCoro::Task<> setBadge(qint64 count) override;
    QCoro::Task<> clearDelivered() override;
    void listen(ClickHandler onClick) override;
    void stopListening() override;

private:
    QCoro::Task<NotificationPermission> askStatus(QString method);
    // Calls from the host: banner clicks.
    QCoro::Task<QVariant> handleCall(engine::MethodCall call);
    // A call whose answer is not needed: a host without it, or refusing it, is no failure.
    QCoro::Task<> tell(QString method, QVariant arguments = {});

    QPointer<engine::BinaryMessenger> _messenger;
    std::unique_ptr<engine::MethodChannel> _channel;
    ClickHandler _onClick;
};

} // namespace orvex
