#include "app/alerts/inbox_merge.h"

namespace orvex {

InboxMerge mergeNewestPage(const QList<InboxAlert> &loaded, const InboxPage &page)
{
    const qint64 oldest = page.items.isEmpty() ? 0 : page.items.last().id;
    // Newest first: the older alerts are the tail after the first one below `oldest`.
    const auto older = std::find_if(loaded.cbegin(), loaded.cend(),
        [oldest](const InboxAlert &alert) { return alert.id < oldest; });
    InboxMerge merge;
    merge.items.reserve(page.items.size() + (loaded.cend() - older));
    merge.items.append(page.items);
    for (auto alert = older; alert != loaded.cend(); ++alert) {
        if (alert->id < oldest)
            merge.items.append(*alert);
    }
    merge.keepsCursor = merge.items.size() > page.items.size();
    return merge;
}

} // namespace orvex
