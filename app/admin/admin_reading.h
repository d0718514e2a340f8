#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Readers of the administration answers. They never fail: a value of an unexpected kind reads
// as the field's default, unless a record says otherwise.
namespace orvex::admin {

// A number truncated toward zero; any other value parsed from its text form as a decimal
// integer. Nothing for a missing value, fractional text ("1.5") or other text.
ORVEX_APP_EXPORT std::optional<qint64> integerOrNone(const json::Value *value);
// As `integerOrNone`, 0 in place of nothing.
ORVEX_APP_EXPORT qint64 integerOrZero(const json::Value *value);
// A JSON number truncated toward zero; 0 for anything else, numeric text included.
ORVEX_APP_EXPORT qint64 numberOrZero(const json::Value *value);
// The value's text form (a number as written); nothing for a missing value or empty text.
ORVEX_APP_EXPORT std::optional<QString> textOrNone(const json::Value *value);
// A JSON string that is not empty, as sent; nothing for anything else.
ORVEX_APP_EXPORT std::optional<QString> stringOrNone(const json::Value *value);
// The object elements of a JSON array, copied, in order; empty for any other value.
ORVEX_APP_EXPORT QList<json::Object> objectList(const json::Value *value);

} // namespace orvex::admin
