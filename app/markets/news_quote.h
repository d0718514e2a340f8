#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QMap>
#include <QString>

#include <optional>

namespace orvex {

// The quote of one ticker that news stories mention.
struct ORVEX_APP_EXPORT NewsQuote {
    std::optional<double> price;
    // Since the previous close, in currency units.
    std::optional<double> change;
    // 1.5 means +1.5 %.
    std::optional<double> changePercent;

    bool operator==(const NewsQuote &) const = default;
};

// Symbol (upper case) to quote.
using NewsQuotes = QMap<QString, NewsQuote>;

// Reads a "stock_quotes" value: each object entry under its key upper-cased, a later entry
// replacing an earlier one of the same symbol; anything but an object gives no quotes.
ORVEX_APP_EXPORT NewsQuotes parseNewsQuotes(const json::Value *value);

} // namespace orvex
