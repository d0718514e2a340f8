/*
 * Asks the desktop's settings portal over the session bus whether animations are off and keeps the
 * answer as one shared flag. The first use of the instance sends the call and returns with motion
 * still on. The reply arrives later through the event loop and, if it disables animations, sets
 * the flag and emits changed(), so users who read the flag early need that signal.
 */
#include "app/ui/reduced_motion.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace orvex {

namespace {

// A missing portal must not hold up the first window.
constexpr int kPortalTimeoutMs = 300;

// Whether the settings portal's answer for "enable-animations" turns animations off.
bool animationsDisabledIn(const QDBusMessage &reply)
{
    // An error reply, which a timeout also produces, counts as no wish for less motion.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QVariant value = reply.arguments().constFirst();
    // The value may come wrapped in variants: a bool inside two of them is bare after two passes,
    // and the other passes leave it alone.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        }
    }
    return value.userType() == QMetaType::Bool && !value.toBool();
}

} // namespace

ReducedMotion &ReducedMotion::instance()
{
    // Lives as long as the application; made on first use, which asks the desktop.
    static ReducedMotion *motion = new ReducedMotion;
    return *motion;
}

ReducedMotion::ReducedMotion() : QObject(QCoreApplication::instance())
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // Deleted later because the watcher is still emitting its signal here.
        watcher->deleteLater();
        // An answer that allows animations changes nothing, so it does not undo an earlier
        // setOn(true).
        if (animationsDisabledIn(watcher->reply()))
            setOn(true);
    });
}

void ReducedMotion::setOn(bool on)
{
    if (on == _on)
        return;
    // Stored before the signal, so that slots calling isOn() read the new value.
    _on = on;
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_reduced_motion.cpp"
