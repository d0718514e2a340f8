#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string_view>

// Readers that the content records (transcripts, briefings, blog, gurus) share beyond the
// lenient readers of the core.
namespace orvex {

// An integer written in decimal digits with an optional sign, blanks around allowed; nothing
// when the text holds anything else or does not fit 64 bits.
ORVEX_APP_EXPORT std::optional<qint64> integerText(const QString &text);

// A JSON number truncated toward zero (clamped to 64 bits); any other value parsed from its
// text form as an integer. Nothing when missing or when the text is not an integer.
ORVEX_APP_EXPORT std::optional<qint64> wholeNumber(const json::Value *value);

// A value found under one of several keys, with the key it was found under.
struct FoundValue {
    const json::Value *value = nullptr;
    std::string_view key;
};

// A JSON number truncated toward zero (clamped to 64 bits), or nothing when missing; a value of
// any other type, numeric text included, throws JsonTypeError.
ORVEX_APP_EXPORT std::optional<qint64> strictWholeNumber(const FoundValue &found);
ORVEX_APP_EXPORT std::optional<qint64> strictWholeNumber(
    const json::Object &object, std::string_view key);

// The first present value of `keys`, tried in each of `objects` in turn (all keys of the first
// object before the second).
ORVEX_APP_EXPORT FoundValue firstPresentIn(std::initializer_list<const json::Object *> objects,
    std::initializer_list<std::string_view> keys);

// The first present value of `keys` in `objects` as text, or nothing when none is present; a
// present value that is not a JSON string throws JsonTypeError and later keys are not read.
ORVEX_APP_EXPORT std::optional<QString> firstTextIn(
    std::initializer_list<const json::Object *> objects,
    std::initializer_list<std::string_view> keys);

// The text forms of the array's elements, trimmed, with null elements and empty results dropped;
// upper-cased when `upperCase` is set. Order and repeats stay.
ORVEX_APP_EXPORT QStringList cleanedTexts(const json::Array &array, bool upperCase);

// A time as the stored JSON forms write it: ISO 8601 with milliseconds ("Z" for UTC), or null.
ORVEX_APP_EXPORT json::Value timeToJson(const std::optional<QDateTime> &time);
ORVEX_APP_EXPORT json::Value textToJson(const std::optional<QString> &text);

} // namespace orvex
