#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex::host {

// A failure of the notification service, or of reaching it: its own description.
struct NotificationServiceError {
    QString message;
};

// The freedesktop Notifications service on a D-Bus connection.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    struct Banner {
        quint32 replaces = 0;
        QString summary;
        QString body;
        // Pairs of action key and label; "default" is a click on the banner itself.
        QStringList actions;
    };

    // The id the service gave the banner, or its failure.
    QCoro::Task<std::variant<quint32, NotificationServiceError>> notify(Banner banner);
    void close(quint32 id);
    // What the service can do ("body-markup", "actions", ...), or why it cannot be asked.
    QCoro::Task<std::variant<QStringList, NotificationServiceError>> capabilities();

Q_SIGNALS:
    void actionInvoked(quint32 id, const QString &actionKey);
    void closed(quint32 id);

private Q_SLOTS:
    void onActionInvoked(quint32 id, const QString &actionKey);
    void onClosed(quint32 id, quint32 reason);

private:
    QDBusConnection _bus;
};

} // namespace orvex::host
