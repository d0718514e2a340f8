#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

// Reading rules shared by the model records, on top of the lenient readers of orvex::json.
namespace orvex {

// A JSON string trimmed and non-empty, else nothing; never throws.
ORVEX_APP_EXPORT std::optional<QString> nonEmptyString(const json::Value *value);

// A date or date-time text: a year of 4 to 6 digits with an optional sign, month and day (dashes
// optional), then optionally T or one blank and hh[[:]mm[[:]ss[(.|,)fraction]]], then, only after a
// time, an optional zone ([blank]Z or [blank]±hh[[:]mm]). Without a zone the result is local time,
// with one it is UTC. Anything else, and any value that is not a string, is nothing.
ORVEX_APP_EXPORT std::optional<QDateTime> parseDateTime(const json::Value *value);
ORVEX_APP_EXPORT std::optional<QDateTime> parseDateTime(const QString &text);

// The first of `keys` whose value is present, as text; a present value that is not a string
// throws JsonTypeError and later keys are not consulted.
ORVEX_APP_EXPORT std::optional<QString> firstText(
    const json::Object &object, std::initializer_list<std::string_view> keys);

// The first of `keys` whose value is present, read as a number; later keys are not consulted.
ORVEX_APP_EXPORT std::optional<double> firstNumber(
    const json::Object &object, std::initializer_list<std::string_view> keys);

// A ticker symbol as the records keep it: trimmed and upper-cased.
ORVEX_APP_EXPORT QString tickerSymbol(const QString &text);

// The text of the first present of `keys` as a ticker symbol, "" when all are missing.
ORVEX_APP_EXPORT QString symbolAt(
    const json::Object &object, std::initializer_list<std::string_view> keys);

// The top-level "status" of an answer as a status word: lower-cased, "available" when missing.
ORVEX_APP_EXPORT QString statusWord(const json::Object &answer);

// The payload of a section answer: the object under "data" when it is one, else the answer.
ORVEX_APP_EXPORT const json::Object &payloadOf(const json::Object &answer);

// A present JSON value as text: strings as they are, numbers as written (2024 and 2024.0 stay
// apart), booleans as true or false, lists and objects as JSON.
ORVEX_APP_EXPORT QString textForm(const json::Value &value);

} // namespace orvex
