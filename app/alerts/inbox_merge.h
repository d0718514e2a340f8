#pragma once

#include "app/alerts/inbox_models.h"
#include "app/app_export.h"

namespace orvex {

// A quiet reload's newest page over the loaded alerts: the page, then the loaded alerts older than
// its oldest. `keepsCursor` tells whether those reach further back than the page does. The loaded
// alerts are moved over, not copied: a long inbox costs little more than its page.
struct InboxMerge {
    QList<InboxAlert> items;
    bool keepsCursor = false;
};

ORVEX_APP_EXPORT InboxMerge mergeNewestPage(QList<InboxAlert> loaded, const InboxPage &page);

} // namespace orvex
