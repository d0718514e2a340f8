#include "app/alerts/notifications_host.h"

#include "base/task_runner.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

namespace orvex {

namespace {

const QString kChannel = QStringLiteral("orvextolvin/notifications");

ChannelNotificationsHost *gListening = nullptr;

} // namespace

ChannelNotificationsHost::ChannelNotificationsHost(engine::BinaryMessenger *messenger)
    : _messenger(messenger)
{
    if (messenger)
        _channel = std::make_unique<engine::MethodChannel>(
            *messenger, engine::BinaryMessenger::Side::App, kChannel);
}

ChannelNotificationsHost::~ChannelNotificationsHost()
{
    stopListening();
}

QCoro::Task<NotificationPermission> ChannelNotificationsHost::askStatus(QString method)
{
    if (!_channel || !_messenger)
        co_return NotificationPermission::unavailable;
    try {
        const QVariant answer = co_await _channel->invokeMethod(method);
        co_return notificationPermissionFrom(answer);
    } catch (const engine::MethodNotImplemented &) {
    } catch (const engine::PlatformException &) {
    }
    co_return NotificationPermission::unavailable;
}

QCoro::Task<NotificationPermission> ChannelNotificationsHost::authorizationStatus()
{
    return askStatus(QStringLiteral("authorizationStatus"));
}

QCoro::Task<NotificationPermission> ChannelNotificationsHost::requestAuthorization()
{
    return askStatus(QStringLiteral("requestAuthorization"));
}

QCoro::Task<> ChannelNotificationsHost::tell(QString method, QVariant arguments)
{
    if (!_channel || !_messenger)
        co_return;
    try {
        co_await _channel->invokeMethod(method, arguments);
    } catch (const engine::MethodNotImplemented &) {
    } catch (const engine::PlatformException &) {
    }
}

QCoro::Task<> ChannelNotificationsHost::post(NotificationBanner banner)
{
    co_await tell(QStringLiteral("post"), banner.toJson());
}

QCoro::Task<> ChannelNotificationsHost::setBadge(qint64 count)
{
    // g++ 12 cannot take a braced map inside a co_await expression.
    const QVariantMap arguments {{QStringLiteral("count"), count}};
    co_await tell(QStringLiteral("setBadge"), arguments);
}

QCoro::Task<> ChannelNotificationsHost::clearDelivered()
{
    co_await tell(QStringLiteral("clearDelivered"));
}

void ChannelNotificationsHost::listen(ClickHandler onClick)
{
    _onClick = std::move(onClick);
    gListening = this;
    if (!_channel)
        return;
    _channel->setMethodCallHandler(
        [this](engine::MethodCall call) { return handleCall(std::move(call)); });
    spawn(tell(QStringLiteral("ready")), [](std::exception_ptr) {});
}

QCoro::Task<QVariant> ChannelNotificationsHost::handleCall(engine::MethodCall call)
{
    if (call.method == QLatin1String("notificationClicked") && _onClick) {
        if (const std::optional<NotificationClick> click
            = NotificationClick::tryParse(call.arguments))
            _onClick(*click);
    }
    co_return QVariant();
}

void ChannelNotificationsHost::stopListening()
{
    _onClick = nullptr;
    if (gListening != this)
        return;
    gListening = nullptr;
    if (_channel && _messenger)
        _channel->setMethodCallHandler(nullptr);
}

} // namespace orvex
