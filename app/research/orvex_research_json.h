#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string_view>

// The lenient readers every research answer is parsed with. None of them throws: a missing key,
// a JSON null or a value of another JSON type gives the reader's default. A `const Value *` of
// nullptr stands for a missing key.
namespace orvex::research {

// The object as it is, or a shared empty object for anything else.
ORVEX_APP_EXPORT const json::Object &asObject(const json::Value *value);
// The array as it is, or a shared empty array for anything else.
ORVEX_APP_EXPORT const json::Array &asList(const json::Value *value);
// The string elements of the array, in order; other elements are skipped.
ORVEX_APP_EXPORT QStringList asStringList(const json::Value *value);

// A number truncated toward zero (saturated to 64 bits), or a text holding an integer (blanks
// around and one sign allowed) that fits 64 bits; anything else gives `fallback`.
ORVEX_APP_EXPORT qint64 asInt(const json::Value *value, qint64 fallback = 0);
ORVEX_APP_EXPORT std::optional<qint64> asNullableInt(const json::Value *value);
// An integer text as asInt reads it, without the JSON around it.
ORVEX_APP_EXPORT std::optional<qint64> integerFromText(std::string_view text);
// A JSON integer as written (no fraction part, no text); anything else gives nothing. Numbers
// beyond 64 bits saturate.
ORVEX_APP_EXPORT std::optional<qint64> asStrictInt(const json::Value *value);
// A number; anything else, numeric text included, gives nothing.
ORVEX_APP_EXPORT std::optional<double> asNullableDouble(const json::Value *value);

// Research times are UTC: a text with a zone is converted to UTC and a text without one is read
// as UTC. A value that is not a readable date-time text gives the epoch.
ORVEX_APP_EXPORT QDateTime asUtcTime(const json::Value *value);
ORVEX_APP_EXPORT QDateTime asUtcTime(const QString &text);
// As asUtcTime, but nothing for an empty or unreadable text.
ORVEX_APP_EXPORT std::optional<QDateTime> asNullableUtcTime(const json::Value *value);
ORVEX_APP_EXPORT std::optional<QDateTime> asNullableUtcTime(const QString &text);
// Whether the UTF-8 text is a readable date-time, without building the moment.
ORVEX_APP_EXPORT bool isReadableTime(std::string_view text);
// 1970-01-01T00:00:00Z, the time of an unreadable required field.
ORVEX_APP_EXPORT QDateTime epochUtc();

// A JSON string, else `fallback`.
ORVEX_APP_EXPORT QString textOr(const json::Value *value, const QString &fallback = {});
// A JSON string, else nothing.
ORVEX_APP_EXPORT std::optional<QString> textOrNone(const json::Value *value);
// A JSON string as it is, any other value as its JSON text; nullptr (missing or null) gives
// `fallback`.
ORVEX_APP_EXPORT QString textForm(const json::Value *value, const QString &fallback = {});
// A JSON boolean, else `fallback`.
ORVEX_APP_EXPORT bool booleanOr(const json::Value *value, bool fallback);

// The value under `key`, nullptr when it is missing or null.
inline const json::Value *at(const json::Object &object, std::string_view key)
{
    return json::find(object, key);
}
// The first of `keys` that is present and not null; a value of the wrong type is not passed over.
inline const json::Value *firstNonNull(
    const json::Object &object, std::initializer_list<std::string_view> keys)
{
    return json::firstPresent(object, keys);
}
// The object under `key` when it holds one, else `object` itself (groups sent nested or flat).
ORVEX_APP_EXPORT const json::Object &objectOrSelf(const json::Object &object, std::string_view key);

} // namespace orvex::research
