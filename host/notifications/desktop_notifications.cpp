/*
 * Turns the freedesktop notification service's D-Bus methods into coroutines and its two signals
 * into Qt signals. Calls go out asynchronously on the one connection handed over at construction,
 * and a failed reply comes back as a NotificationServiceError value, not as an exception. The
 * constructor subscribes to the service's signals and the private slots pass them on without
 * filtering by id, so a receiver has to check for itself that an id is one of its own.
 */
#include "host/notifications/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <qcoro/qcorodbuspendingcall.h>

namespace orvex::host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage method(const QString &name)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, name);
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent), _bus(std::move(bus))
{
    // The slot is found by this text at run time, so a change to its name or parameter types must
    // be repeated here; the compiler reports no mismatch.
    _bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(quint32, QString)));
    _bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(onClosed(quint32, quint32)));
}

QCoro::Task<std::variant<quint32, NotificationServiceError>> DesktopNotifications::notify(
    Banner banner)
{
    QDBusMessage call = method(QStringLiteral("Notify"));
    // Arguments are positional. A `replaces` of 0 asks for a new banner, and the final -1 leaves
    // the expiry time to the service.
    call << QStringLiteral("OrvexTolvin") << banner.replaces << QString() << banner.summary
         << banner.body << banner.actions
         << QVariantMap {{QStringLiteral("desktop-entry"), QStringLiteral("orvextolvin")}}
         << qint32(-1);
    const QDBusPendingReply<quint32> reply = co_await _bus.asyncCall(call);
    if (reply.isError())
        co_return NotificationServiceError {reply.error().message()};
    co_return reply.value();
}

void DesktopNotifications::close(quint32 id)
{
    QDBusMessage call = method(QStringLiteral("CloseNotification"));
    call << id;
    _bus.asyncCall(call);
}

QCoro::Task<std::variant<QStringList, NotificationServiceError>>
DesktopNotifications::capabilities()
{
    const QDBusPendingReply<QStringList> reply
        = co_await _bus.asyncCall(method(QStringLiteral("GetCapabilities")));
    if (reply.isError())
        co_return NotificationServiceError {reply.error().message()};
    co_return reply.value();
}

void DesktopNotifications::onActionInvoked(quint32 id, const QString &actionKey)
{
    Q_EMIT actionInvoked(id, actionKey);
}

// The reason is dropped, so expiry, dismissal and close() look alike to receivers.
void DesktopNotifications::onClosed(quint32 id, quint32)
{
    Q_EMIT closed(id);
}

} // namespace orvex::host

#include "moc_desktop_notifications.cpp"
