#pragma once

#include "app/app_export.h"
#include "app/models/search_history_item.h"
#include "app/models/stock.h"

#include <QStringList>

#include <optional>

namespace orvex {

// The type recorded with a search: "etf", "fund", "commodity", else "stock".
ORVEX_APP_EXPORT QString searchResultTypeText(std::optional<StockKind> kind);
// "1 matching company", "3 matching companies".
ORVEX_APP_EXPORT QString searchResultCountText(qsizetype count);

// A history row: its title over up to two secondary lines.
struct SearchHistoryRowText {
    QString title;
    QStringList lines;
};
ORVEX_APP_EXPORT SearchHistoryRowText searchHistoryRowText(const SearchHistoryItem &item);

// The stock a history row opens: its result symbol, else the query upper-cased when it holds no
// blank; none otherwise.
ORVEX_APP_EXPORT std::optional<Stock> searchHistoryStock(const SearchHistoryItem &item);

} // namespace orvex
