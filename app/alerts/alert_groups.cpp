/*
 * Sorts inbox alerts into day groups and works out the unread numbers shown on the alerts page and
 * the bell. Grouping depends only on its arguments, with `now` passed in. The two counts read the
 * controller and differ in what they trust when the server's count fails.
 */
#include "app/alerts/alert_groups.h"

#include "app/alerts/alerts_controller.h"

#include <array>

namespace orvex {

QList<AlertGroup> groupAlertsByDay(const QList<InboxAlert> &alerts, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    // Calendar days are compared, not spans of 24 hours: at 00:10 an alert from 23:50 already
    // belongs to yesterday.
    const QDate yesterday = today.addDays(-1);
    std::array<AlertGroup, 3> groups {{{QStringLiteral("Today"), {}},
        {QStringLiteral("Yesterday"), {}}, {QStringLiteral("Earlier"), {}}}};
    for (const InboxAlert &alert : alerts) {
        const std::optional<QDateTime> created = placedInTime(alert.createdAt);
        // An alert without a usable time gets a null date, which sorts before every valid one and
        // so lands in "Earlier".
        const QDate day = created ? created->toLocalTime().date() : QDate();
        // With today at 5 March, 6 March gives 0, 4 March gives 1 and 3 March gives 2.
        const std::size_t group = day >= today ? 0 : day == yesterday ? 1 : 2;
        groups[group].items.append(alert);
    }
    QList<AlertGroup> shown;
    for (AlertGroup &group : groups) {
        if (!group.items.isEmpty())
            shown.append(std::move(group));
    }
    return shown;
}

qint64 pageUnreadCount(const AlertsController &controller)
{
    const qint64 loaded = std::count_if(controller.items().cbegin(), controller.items().cend(),
        [](const InboxAlert &alert) { return !alert.readAt; });
    // With 3 unread loaded, a server count of 7 gives 7, a count of 2 gives 3, and a failed count
    // gives 3.
    return controller.countFailed() ? loaded : std::max(controller.unreadCount(), loaded);
}

qint64 bellUnreadCount(const AlertsController &controller)
{
    return controller.countFailed() ? 0 : controller.unreadCount();
}

QString bellToolTip(qint64 unread)
{
    if (unread <= 0)
        return QStringLiteral("Alerts");
    return QStringLiteral("%1 unread %2")
        .arg(unread)
        .arg(unread == 1 ? QStringLiteral("alert") : QStringLiteral("alerts"));
}

} // namespace orvex
