/*
 * Keeps a process-wide list of owner and label pairs in which the owner's address serves only as a
 * key, so an entry stays until set() is called for that owner without a label.
 */
#include "app/shell/unsaved_work.h"

#include <QList>

#include <utility>

namespace orvex {

namespace {

QList<std::pair<const void *, QString>> &entries()
{
    static QList<std::pair<const void *, QString>> map;
    return map;
}

} // namespace

void UnsavedWork::set(const void *owner, std::optional<QString> label)
{
    auto &map = entries();
    const auto found = std::find_if(
        map.begin(), map.end(), [&](const auto &entry) { return entry.first == owner; });
    if (!label) {
        if (found != map.end())
            map.erase(found);
    } else if (found != map.end()) {
        found->second = *label;
    } else {
        map.append({owner, *label});
    }
}

QStringList UnsavedWork::labels()
{
    QStringList labels;
    for (const auto &entry : entries()) {
        // Two owners that both say "Notes" yield it once, at the first one's place.
        if (!labels.contains(entry.second))
            labels.append(entry.second);
    }
    return labels;
}

} // namespace orvex
