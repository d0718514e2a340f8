#pragma once

#include "app/app_export.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

// Lenient field readers shared by the strategy-lab records: a missing value or one of the wrong
// type reads as absent or empty, never as a failure.
namespace orvex::strategylab {

// A string as it is, a number as `numberText` writes it, anything else empty.
ORVEX_APP_EXPORT QString displayText(const boost::json::value *value);
// An integer in decimal, a whole double in integer form (12.0 → "12"), another double in its
// shortest round-trip form (0.125 → "0.125"), anything else its JSON text ("null" when missing).
ORVEX_APP_EXPORT QString numberText(const boost::json::value *value);
// Any JSON number truncated toward zero; anything else absent.
ORVEX_APP_EXPORT std::optional<qint64> wholeNumber(const boost::json::value *value);
// A finite JSON number; anything else absent.
ORVEX_APP_EXPORT std::optional<double> finiteNumber(const boost::json::value *value);
// A string as it is; anything else absent.
ORVEX_APP_EXPORT std::optional<QString> stringValue(const boost::json::value *value);
// A copy of an object, else an empty one.
ORVEX_APP_EXPORT boost::json::object objectValue(const boost::json::value *value);
// The strings of a list whose trimmed form is not empty, kept untrimmed, in order.
ORVEX_APP_EXPORT QStringList cleanStrings(const boost::json::value *value);
// A "YYYY-MM-DD" string naming a real calendar day; anything else absent.
ORVEX_APP_EXPORT std::optional<QDate> calendarDate(const boost::json::value *value);

// JSON equality that walks two objects side by side while their keys come in the same order (as
// two readings of one answer do) and looks keys up only where they do not.
ORVEX_APP_EXPORT bool sameJson(const boost::json::object &a, const boost::json::object &b);

// The value under `key`, or nullptr.
ORVEX_APP_EXPORT const boost::json::value *field(
    const boost::json::object &object, std::string_view key);

} // namespace orvex::strategylab

namespace orvex {

// "$1,234,567.50", "-$2,500.00", "$0.00": two decimals, grouped thousands.
ORVEX_APP_EXPORT QString strategyLabDollars(double amount);

} // namespace orvex
