#pragma once

#include "app/app_export.h"
#include "app/shared/detail_window_spec.h"
#include "base/clock.h"

#include <functional>

namespace orvex {

// What opening a card gave: the window to show, and whether it is a new one.
struct DetailWindowOpening {
    bool created = false;
    DetailWindowSpec spec;
};

// "dw-", the clock's time in microseconds, "-" and a sequence number kept for the process.
ORVEX_APP_EXPORT QString defaultDetailWindowId(const Clock &clock);

// The open detail windows in the order they were opened, with the rules for opening, following
// the main window, locking, frames, closing and restoring. Sends and saves nothing.
class ORVEX_APP_EXPORT DetailWindowRegistry {
public:
    static constexpr int kMaxRestored = 16;

    explicit DetailWindowRegistry(std::function<QString()> newId);

    const QList<DetailWindowSpec> &windows() const { return _windows; }
    std::optional<DetailWindowSpec> byId(const QString &id) const;
    // The first unlocked window of a stock kind; none for market-wide kinds.
    std::optional<DetailWindowSpec> followingFor(DetailCardKind kind) const;

    DetailWindowOpening open(DetailCardKind kind, const Stock &stock);
    DetailWindowOpening openMarket(DetailCardKind kind);
    // The specs that changed, in list order.
    QList<DetailWindowSpec> follow(const Stock &stock);
    // The specs that changed, the window itself first; empty when nothing applies.
    QList<DetailWindowSpec> setLocked(
        const QString &id, bool locked, const std::optional<Stock> &pageStock);
    std::optional<DetailWindowSpec> setFrame(
        const QString &id, const DetailWindowFrame &frame, std::optional<qint64> display);
    bool close(const QString &id);
    void clear() { _windows.clear(); }
    void restore(const boost::json::value &saved);
    boost::json::array toJson() const;

private:
    void replace(const DetailWindowSpec &spec);

    std::function<QString()> _newId;
    QList<DetailWindowSpec> _windows;
};

} // namespace orvex
