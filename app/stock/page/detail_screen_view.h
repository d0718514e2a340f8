#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/stock.h"
#include "app/ui/quote_strip.h"

#include <QList>

#include <optional>
#include <utility>

// What the stock page shows of its overview, as pure functions.
namespace orvex {

// "164.08 - 199.62" as (164.08, 199.62); each side none when it does not read.
ORVEX_APP_EXPORT std::pair<std::optional<double>, std::optional<double>> parsePriceRange(
    const std::optional<QString> &text);
// "Mega-cap" … "Micro-cap" for a market cap given as a number or numeric text.
ORVEX_APP_EXPORT std::optional<QString> marketCapCategory(const json::Value *value);
// "Low market volatility" and the like for a beta.
ORVEX_APP_EXPORT QString betaCaption(std::optional<double> beta);
// The nine cells of the quote strip.
ORVEX_APP_EXPORT QList<QuoteCell> stockQuoteCells(const Stock &stock, const json::Object &overview);

} // namespace orvex
