#include "app/alerts/inbox_merge.h"

namespace orvex {

InboxMerge mergeNewestPage(QList<InboxAlert> loaded, const InboxPage &page)
{
    const qint64 oldest = page.items.isEmpty() ? 0 : page.items.last().id;
    InboxMerge merge;
    merge.items.reserve(page.items.size() + loaded.size());
    merge.items.append(page.items);
    for (InboxAlert &alert : loaded) {
        if (alert.id < oldest)
            merge.items.append(std::move(alert));
    }
    merge.keepsCursor = merge.items.size() > page.items.size();
    return merge;
}

} // namespace orvex
