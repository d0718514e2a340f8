#pragma once

#include "app/app_export.h"

#include <QString>
#include <boost/json.hpp>

#include <optional>
#include <span>

namespace orvex {

// One news or briefing flag of the account's server preferences.
struct PreferenceFlag {
    const char *name;
    bool fallback;
    const char *label;
    // The briefing flags are stored as the text "true" or "false", the news filter as a boolean.
    bool sentAsText;
};

ORVEX_APP_EXPORT std::span<const PreferenceFlag> preferenceFlags();
ORVEX_APP_EXPORT const PreferenceFlag &preferenceFlag(const QString &name);

// A stored flag: a boolean as it is; the texts true/1/on and false/0/off in any case (not
// trimmed); anything else gives `fallback`.
ORVEX_APP_EXPORT bool readPreferenceFlag(const boost::json::value *value, bool fallback);
// The value a flag is saved with.
ORVEX_APP_EXPORT boost::json::value preferenceFlagWireValue(const PreferenceFlag &flag, bool on);

// The first problem of one name field, or none.
ORVEX_APP_EXPORT std::optional<QString> profileNameProblem(
    const QString &label, const QString &value);

// The stored alert threshold as shown: 5 when missing or not a number, no decimals for whole
// numbers, otherwise the shortest decimal form.
ORVEX_APP_EXPORT QString thresholdText(const boost::json::value *stored);
// The typed threshold when it is a number from 1 to 50.
ORVEX_APP_EXPORT std::optional<double> parseThreshold(const QString &text);

} // namespace orvex
