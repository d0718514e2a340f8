#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"
#include "app/shared/app_page.h"

#include <QList>

#include <memory>
#include <optional>

namespace orvex {

struct NavEntry {
    AppPage page = AppPage::dashboard;
    std::shared_ptr<const Stock> stock;
    bool fromFavorites = false;
};

// Back and forward history of at most 100 entries, oldest first, without de-duplication.
class ORVEX_APP_EXPORT NavHistory {
public:
    static constexpr qsizetype kLimit = 100;

    // A new current entry; entries ahead of the position are dropped first.
    void push(NavEntry entry);
    std::optional<NavEntry> back();
    std::optional<NavEntry> forward();
    bool canBack() const { return _index > 0; }
    bool canForward() const { return _index >= 0 && _index < _entries.size() - 1; }
    // Replaces the current entry without moving.
    void replaceCurrent(NavEntry entry);
    const NavEntry *current() const;
    void clear();

    const QList<NavEntry> &entries() const { return _entries; }
    qsizetype index() const { return _index; }

private:
    QList<NavEntry> _entries;
    qsizetype _index = -1;
};

} // namespace orvex
