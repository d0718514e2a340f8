#pragma once

#include <QObject>

namespace orvex::host {

// The user session going inactive (another user took the seat, the screen was locked away)
// and the machine about to sleep.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void sessionResignedActive();
    void willSleep();
};

// Session events from logind on the system bus; without a system bus nothing arrives.
class LogindSessionEvents : public SessionEvents {
    Q_OBJECT
public:
    explicit LogindSessionEvents(QObject *parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void sessionPropertiesChanged(
        const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
};

} // namespace orvex::host
