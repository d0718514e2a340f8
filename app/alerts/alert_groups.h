#pragma once

#include "app/alerts/inbox_models.h"
#include "app/app_export.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace orvex {

class AlertsController;

// The alerts of one day group, in list order.
struct AlertGroup {
    QString label;
    QList<InboxAlert> items;
};

// "Today" (future days too), "Yesterday" and "Earlier" in local time against `now`; empty
// groups are left out and each keeps the list's order.
ORVEX_APP_EXPORT QList<AlertGroup> groupAlertsByDay(
    const QList<InboxAlert> &alerts, const QDateTime &now);

// The unread number of the alerts page: the loaded unread alerts when the count failed, else the
// larger of the server's count and those.
ORVEX_APP_EXPORT qint64 pageUnreadCount(const AlertsController &controller);
// The bell's number: the server's count, 0 while it fails.
ORVEX_APP_EXPORT qint64 bellUnreadCount(const AlertsController &controller);
// "3 unread alerts", "1 unread alert", or "Alerts" for none.
ORVEX_APP_EXPORT QString bellToolTip(qint64 unread);

} // namespace orvex
