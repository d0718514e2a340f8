#pragma once

#include "app/alerts/inbox_models.h"
#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <optional>

// The alerts inbox: pages, the unread count and read marks.
namespace orvex::endpoints {

// What markInboxRead marks: everything up to `upToId` when `all`, else the `ids`.
struct InboxReadMarks {
    bool all = false;
    QList<qint64> ids;
    std::optional<qint64> upToId;
};

// The newest 50 alerts, or the 50 before `before` (a page's `nextBefore`).
ORVEX_APP_EXPORT QCoro::Task<InboxPage> inbox(
    OrvexApi &api, std::optional<qint64> before = std::nullopt);
ORVEX_APP_EXPORT QCoro::Task<InboxUnread> inboxUnreadCount(OrvexApi &api);
// How many alerts the server marked; 0 when the answer does not say.
ORVEX_APP_EXPORT QCoro::Task<qint64> markInboxRead(OrvexApi &api, InboxReadMarks marks);

} // namespace orvex::endpoints
