#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/ui/palette.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// What the market cards show, read leniently from their payloads.
namespace orvex {

// "10Y 4.20" when "ten_year" is an object with a number "yield".
ORVEX_APP_EXPORT std::optional<QString> tenYearYieldText(const json::Object &payload);
// Whether the market is open (only the JSON value true counts); nothing without a "market"
// object, which shows no status at all.
ORVEX_APP_EXPORT std::optional<bool> marketIsOpen(const json::Object &payload);
// The tile label of an index row: its "label", else its "symbol"; nothing without either.
ORVEX_APP_EXPORT std::optional<QString> indexTileLabel(const json::Object &row);

// The numbers of a sparkline value; elements that are not numbers are skipped.
ORVEX_APP_EXPORT QList<double> sparklinePoints(const json::Value *value);

struct FavoriteChipView {
    // Empty when the row has none: the chip is then not clickable.
    QString symbol;
    QString change;
    ColorGetter changeColor;
    QList<double> sparkline;
    std::optional<double> previousClose;
};
ORVEX_APP_EXPORT FavoriteChipView favoriteChipView(const json::Object &row);

// Company names fit beside the movers from 712 px of width on.
ORVEX_APP_EXPORT bool moverNamesShown(int availableWidth);

struct MoverColumn {
    QString title;
    const char *key;
};
// Gainers, losers and most active, in that order.
ORVEX_APP_EXPORT const std::vector<MoverColumn> &moverColumns();

struct MoverRowView {
    QString symbol;
    QString name;
    QString change;
    ColorGetter changeColor;
};
// The rows of one column; a row without a symbol has nothing to open and is left out.
ORVEX_APP_EXPORT std::vector<MoverRowView> moverRows(
    const json::Object &payload, std::string_view column);

} // namespace orvex
