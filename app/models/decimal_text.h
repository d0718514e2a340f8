#pragma once

#include "app/app_export.h"

#include <QString>

#include <array>
#include <string_view>

namespace orvex {

// `value` with `places` decimals, rounded from its exact binary value with ties away from zero
// (0.125 → "0.13", 1.005 → "1.00"). A negative value that rounds to zero keeps its sign
// (-0.001 → "-0.00"); zero itself, of either sign, has none. Magnitudes of 1e21 and more are
// written as `shortestNumber` writes them. Not-a-number and infinities give "NaN", "Infinity"
// and "-Infinity".
ORVEX_APP_EXPORT QString fixedDecimal(double value, int places);

// The shortest decimal text that reads back as the same double, in the number notation of
// JSON texts: 12 → "12", 0.25 → "0.25", 1e21 → "1e+21", 1.5e-7 → "1.5e-7", -0 → "0".
ORVEX_APP_EXPORT QString shortestNumber(double value);

// At most a sign, "0.", five zeros and 17 digits, or 21 digits and a point.
using ShortestNumberBuffer = std::array<char, 48>;
// The text of shortestNumber, written into `buffer` (or a constant): for writers of long texts
// that would otherwise make a string of each number.
ORVEX_APP_EXPORT std::string_view shortestNumberText(double value, ShortestNumberBuffer &buffer);

} // namespace orvex
