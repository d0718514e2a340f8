#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/price_point.h"

#include <QList>
#include <QString>

#include <optional>

// Display texts of figures, fixed to US conventions. A missing figure prints as "—"; fixed-point
// texts round ties away from zero from the exact binary value (see fixedDecimal). Numbers from
// the backend are read with orvex::json::number.
namespace orvex {

// The text of a missing figure.
inline QString missingFigure()
{
    return QStringLiteral("\u2014");
}

// "+1.23%", "-0.50%"; not-a-number and infinities are not filtered.
ORVEX_APP_EXPORT QString percent(std::optional<double> value);
// "$1234.50", "$-3.00": no separators, the minus after the dollar sign.
ORVEX_APP_EXPORT QString money(std::optional<double> value);
// "+$2.00", "-$1.50".
ORVEX_APP_EXPORT QString signedMoney(std::optional<double> value);
// "1.23K", "2.50B", "999", "-1.50K"; no carry into the next unit (999999 → "1000.00K").
ORVEX_APP_EXPORT QString compact(std::optional<double> value);
// As above for a JSON value: a text is parsed as a decimal number, and its spellings NaN,
// Infinity and -Infinity pass through unfiltered; other values are read as numbers.
ORVEX_APP_EXPORT QString compact(const json::Value *value);
// A literal 0 would convert to a missing JSON value: write 0.0.
QString compact(int) = delete;
// "$2.50T", "$950".
ORVEX_APP_EXPORT QString formatMarketCap(std::optional<double> value);
// "1,234.50" from 1 up, "0.5000" below 1; exactly 0 is "—".
ORVEX_APP_EXPORT QString formatPrice(std::optional<double> value);
// Three decimals from 1 up to 10 ("2.345"), otherwise as formatPrice.
ORVEX_APP_EXPORT QString formatCommodityPrice(std::optional<double> value);
// Rounded to a whole number with separators: "1,234,568".
ORVEX_APP_EXPORT QString formatVolume(std::optional<double> value);
// Whole millions truncated toward zero: "$2500M"; missing gives the empty text.
ORVEX_APP_EXPORT QString formatMinMarketCap(std::optional<double> value);
// A fraction as a percent with one decimal and no plus sign: 0.123 → "12.3%".
ORVEX_APP_EXPORT QString formatGrowthPercent(std::optional<double> value);
// compact with the currency code after it: "2.50B EUR"; "—" alone when the value is missing.
ORVEX_APP_EXPORT QString formatCompactCurrency(const json::Value *value, const QString &currency);
ORVEX_APP_EXPORT QString formatCompactCurrency(
    std::optional<double> value, const QString &currency);
QString formatCompactCurrency(int, const QString &) = delete;
// "3.46 USD".
ORVEX_APP_EXPORT QString formatEps(std::optional<double> value, const QString &currency);
// "$4.20", "-$1.50".
ORVEX_APP_EXPORT QString formatRatioCurrency(std::optional<double> value);
// "15.2x".
ORVEX_APP_EXPORT QString formatRatioMultiple(std::optional<double> value);
// "1.50".
ORVEX_APP_EXPORT QString formatRatioNumber(std::optional<double> value);
// A magnitude up to 2 is a fraction (0.153 → "15.3%"), a larger one already a percent.
ORVEX_APP_EXPORT QString formatRatioPercent(std::optional<double> value);
// Scaled as formatRatioPercent, with a plus sign from 0 up: "+12.3%".
ORVEX_APP_EXPORT QString formatPeerCagr(std::optional<double> value);

// Compound annual growth in percent between the first and last points of a series in time
// order; nothing without two points a positive time apart and a positive first price.
ORVEX_APP_EXPORT std::optional<double> calculateCAGR(const QList<PricePoint> &points);
// Growth in percent of the last price over `previousClose` when that is above 0, else over the
// first price.
ORVEX_APP_EXPORT std::optional<double> calculateGrowth(
    const QList<PricePoint> &points, std::optional<double> previousClose = std::nullopt);

} // namespace orvex
