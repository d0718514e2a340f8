/*
 * Turns logind's D-Bus signals into the two SessionEvents signals. The constructor subscribes to
 * sleep at once, asks logind for this process's session, and subscribes to that session's property
 * changes when the answer comes. Both slots then filter out the signals that mean waking or
 * becoming active.
 */
#include "host/audio/session_events.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orvex::host {

namespace {
const QString kLogin = QStringLiteral("org.freedesktop.login1");
} // namespace

LogindSessionEvents::LogindSessionEvents(QObject *parent) : SessionEvents(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    // String-based SLOT signatures must match the declared slots, as the compiler does not check
    // them.
    bus.connect(kLogin, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
    // Signals name the session by its own path, so ask which one is ours, without waiting.
    QDBusMessage ask
        = QDBusMessage::createMethodCall(kLogin, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
    ask << quint32(QCoreApplication::applicationPid());
    // Parented to this, so the watcher dies with the object and its callback does not run
    // afterwards.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *call;
            // Without a session only sleep is reported.
            if (reply.isError())
                return;
            QDBusConnection::systemBus().connect(kLogin, reply.value().path(),
                QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        });
}

void LogindSessionEvents::prepareForSleep(bool sleeping)
{
    // logind sends true before sleeping and false after waking.
    if (sleeping)
        Q_EMIT willSleep();
}

void LogindSessionEvents::sessionPropertiesChanged(
    const QString &interface, const QVariantMap &changed, const QStringList &)
{
    // The contains() test matters: a missing Active would read as false, and a change of some
    // other property would look like a lost session.
    if (interface == QLatin1String("org.freedesktop.login1.Session")
        && changed.contains(QStringLiteral("Active"))
        && !changed.value(QStringLiteral("Active")).toBool())
        Q_EMIT sessionResignedActive();
}

} // namespace orvex::host

#include "moc_session_events.cpp"
