#pragma once

#include "app/app_export.h"
#include "app/shared/detail_window_spec.h"

#include <QString>

#include <optional>
#include <span>

class QWidget;

namespace orvex {

struct StockCardContext;

// Makes the card of `symbol`. `holder` is the widget the card goes in; a card that looks for the
// holder's actions while it is made takes it as its parent.
using StockCardFactory
    = QWidget *(*)(const StockCardContext &context, const QString &symbol, QWidget *holder);

// Where a section's badge comes from: its own text, or the stock shown.
enum class SectionBadge { text, priceChange, marketCap, sector };

// A card's section of the stock page, as the tabs, the palette and focus requests know it.
struct StockCardSection {
    const char *shortLabel;
    const char *group;
    char32_t icon;
    SectionBadge badge;
    const char *badgeText; // for SectionBadge::text
    const char *description;
    std::span<const char *const> keywords;
};

// One card of a company: on the stock page, and in a detail window of its kind.
struct StockCardInfo {
    const char *id;
    const char *title;
    // None for a card without a section of its own.
    std::optional<StockCardSection> section;
    // None while the card is not in this version: the page shows a placeholder section that
    // offers no window, and a window of its kind shows a placeholder card.
    StockCardFactory make;
    std::optional<DetailCardKind> window;
};

// Every card, in the order of the page.
ORVEX_APP_EXPORT std::span<const StockCardInfo> stockCards();
// The card with this id, or none.
ORVEX_APP_EXPORT const StockCardInfo *stockCard(const QString &id);
// The card a detail window of this kind shows, or none (a market-wide kind).
ORVEX_APP_EXPORT const StockCardInfo *stockCardOfWindow(DetailCardKind kind);

} // namespace orvex
