#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

// Report figures are written from their decimal texts digit by digit: no floating point touches
// a value, so a figure reads exactly as the backend recorded it.
namespace orvex {

// The display text of a recorded value: compact money when there is a currency (or the unit is
// "currency"), a grouped percentage, the value followed by its unit, or the value unchanged.
ORVEX_APP_EXPORT QString formatOrvexResearchNumericValue(const QString &value, const QString &unit,
    const std::optional<QString> &currency, const QString &basis);

// "$1.23M", "−EUR 2.5B", "$123.46" for a per-share basis; a negative amount takes the minus sign
// U+2212 before the currency. A text that is not a plain decimal number is returned trimmed.
ORVEX_APP_EXPORT QString formatOrvexResearchCompactCurrency(
    const QString &value, const QString &basis, const std::optional<QString> &currency);

} // namespace orvex
