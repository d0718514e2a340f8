#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

// Lenient readers of backend JSON. Missing and JSON null are the same; numbers may arrive as
// numeric text; a wrong JSON type under a text, flag or list key fails the whole reading with
// JsonTypeError so that no half-read record escapes.
namespace orvex::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;

class ORVEX_APP_EXPORT JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(std::string_view key, std::string_view expected);
};

ORVEX_APP_EXPORT QString toQString(std::string_view text);
ORVEX_APP_EXPORT std::string toStdString(const QString &text);

// The value under `key`, or nullptr when it is absent or null.
ORVEX_APP_EXPORT const Value *find(const Object &object, std::string_view key);
// The first of `keys` whose value is present; later keys are not consulted.
ORVEX_APP_EXPORT const Value *firstPresent(
    const Object &object, std::initializer_list<std::string_view> keys);

// `text` without the blanks every reader here trims: space, tab and the ASCII line ends. Other
// Unicode spaces (no-break, em) are not blanks.
ORVEX_APP_EXPORT std::string_view trimmedBlanks(std::string_view text);

// A finite JSON number, or a text that holds a finite decimal number after trimming blanks.
ORVEX_APP_EXPORT std::optional<double> number(const Value *value);
ORVEX_APP_EXPORT std::optional<double> number(const Object &object, std::string_view key);

// A number as `number` reads it, truncated toward zero and clamped to the 64-bit range.
ORVEX_APP_EXPORT std::optional<qint64> integer(const Value *value);
ORVEX_APP_EXPORT std::optional<qint64> integer(const Object &object, std::string_view key);

// A JSON string, or nothing when missing; any other type throws JsonTypeError.
ORVEX_APP_EXPORT std::optional<QString> text(const Object &object, std::string_view key);
ORVEX_APP_EXPORT QString textOr(
    const Object &object, std::string_view key, const QString &fallback = {});
// As `text`, trimmed of surrounding blanks.
ORVEX_APP_EXPORT std::optional<QString> trimmedText(const Object &object, std::string_view key);
// A JSON string trimmed and non-empty, else nothing; never throws.
ORVEX_APP_EXPORT std::optional<QString> nonEmptyText(const Value *value);
// A JSON string as it is, else nothing; never throws.
ORVEX_APP_EXPORT std::optional<QString> stringAt(const Object &object, std::string_view key);

// A JSON boolean, or nothing when missing; any other type throws JsonTypeError.
ORVEX_APP_EXPORT std::optional<bool> boolean(const Object &object, std::string_view key);
// True only for the JSON value true.
ORVEX_APP_EXPORT bool isTrue(const Object &object, std::string_view key);

// The object elements of the array under `key`, in order; other elements are skipped.
// Missing reads as empty; a value that is not an array throws JsonTypeError.
ORVEX_APP_EXPORT std::vector<const Object *> objects(const Object &object, std::string_view key);
// The nested object under `key`, or nullptr when it is missing or not an object.
ORVEX_APP_EXPORT const Object *objectAt(const Object &object, std::string_view key);

// Parses a whole document; nothing when it is not valid JSON.
ORVEX_APP_EXPORT std::optional<Value> parse(
    std::string_view bytes, boost::json::storage_ptr storage = {});

} // namespace orvex::json
