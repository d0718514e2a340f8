#pragma once

#include "app/app_export.h"
#include "app/shared/detail_window_spec.h"
#include "app/windows/detail_window_summary.h"

#include <QWidget>

#include <functional>

namespace orvex {

struct StockCardContext;

// What a window's card hands back to its window.
struct DetailCardHooks {
    std::function<void(const DetailCardSummary &summary)> onSummary;
    // A peer chosen in the card: the main window opens it.
    std::function<void(const QString &symbol)> onSelectStock;
};

// "detail-card-" and the ticker for a stock card, the kind's id for a market-wide one.
ORVEX_APP_EXPORT QString detailCardKey(const DetailWindowSpec &spec);

// The one card a window shows, keyed by detailCardKey: the stock card of the spec's kind, made
// alone with the window's services and hooks.
ORVEX_APP_EXPORT QWidget *buildDetailCard(
    const DetailWindowSpec &spec, const StockCardContext &services, const DetailCardHooks &hooks);

} // namespace orvex
