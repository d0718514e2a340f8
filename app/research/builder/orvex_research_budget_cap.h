#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

// The run budget cap as the user types it, in US dollars, and as the server takes it, in integer
// micro-USD. No floating point: dollars and their decimals are read as digits.
namespace orvex {

// "12.5", "$12.50" and "1$0" (every "$" is dropped) are read; commas, blanks inside, a point
// without digits after it, more than 6 decimals and amounts beyond 64-bit micro-USD are not.
ORVEX_APP_EXPORT std::optional<qint64> parseOrvexResearchBudgetCapMicroUsd(const QString &input);

// For the input field: 5.00, 2.50, 1.2345, 1.000001; no dollar sign.
ORVEX_APP_EXPORT QString formatOrvexResearchBudgetCapForInput(qint64 microUsd);

// The sentence that refuses a typed cap, or nothing when it may be sent. A minimum of 1 or less
// is never named.
ORVEX_APP_EXPORT std::optional<QString> orvexResearchBudgetCapValidationError(const QString &input,
    bool budgetUnlimited, qint64 minimumMicroUsd, std::optional<qint64> maximumMicroUsd);

} // namespace orvex
