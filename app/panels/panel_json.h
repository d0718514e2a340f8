#pragma once

#include "app/app_export.h"
#include "app/core/api_failure.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The readers of every panel record. Unlike the shared readers of app/core they never throw and
// never read numbers out of text: "7" is no revision, "true" is no flag.
namespace orvex::panel_json {

using Value = boost::json::value;
using Object = boost::json::object;
// A raw JSON object kept by a record. Records of one answer share the answer's tree: a tab or a
// widget points into it instead of holding a copy.
using ObjectRef = std::shared_ptr<const Object>;

// A panels answer that cannot be read into its record. It is a backend failure, so every caller
// shows its sentence as it shows any other.
class ORVEX_APP_EXPORT PanelFormatFailure : public ApiFailure {
public:
    explicit PanelFormatFailure(QString message);
};

// The value under `key`, or nullptr when there is none (JSON null included).
ORVEX_APP_EXPORT const Value *at(const Object &object, std::string_view key);

// A JSON string as it is (also ""), else `fallback`.
ORVEX_APP_EXPORT QString text(const Object &object, std::string_view key, QString fallback = {});
// A JSON string as it is, else none.
ORVEX_APP_EXPORT std::optional<QString> textOrNull(const Object &object, std::string_view key);
// True only for the JSON value true.
ORVEX_APP_EXPORT bool flag(const Object &object, std::string_view key);

// A JSON number truncated toward zero and clamped to 64 bits, else `fallback`.
ORVEX_APP_EXPORT qint64 _int(const Value *value, qint64 fallback = 0);
ORVEX_APP_EXPORT std::optional<qint64> _intOrNull(const Value *value);
ORVEX_APP_EXPORT std::optional<double> _doubleOrNull(const Value *value);
// A non-empty ISO-8601 date-time text in UTC; none when absent or unparsable.
ORVEX_APP_EXPORT std::optional<QDateTime> _time(const Value *value);

// The object itself, or an empty object shared by every caller.
ORVEX_APP_EXPORT const Object &_json(const Value *value);
// The object items of an array in order; anything else gives none.
ORVEX_APP_EXPORT std::vector<const Object *> _jsonList(const Value *value);
// The string items of an array in order; anything else gives none.
ORVEX_APP_EXPORT QStringList _strings(const Value *value);

// `object` under `owner`'s lifetime: a pointer into the tree `owner` keeps alive.
inline ObjectRef alias(const std::shared_ptr<const void> &owner, const Object &object)
{
    return ObjectRef(owner, &object);
}
// `json`, or the shared empty object when there is none.
ORVEX_APP_EXPORT ObjectRef orEmpty(ObjectRef json);
// The object under `key` kept alive by `owner`; the shared empty object when there is none.
ORVEX_APP_EXPORT ObjectRef objectRefAt(const ObjectRef &owner, std::string_view key);

// Deep equality of decoded values: key order does not count, array order does, and 1 equals
// 1.0.
ORVEX_APP_EXPORT bool jsonEquals(const Value &a, const Value &b);
ORVEX_APP_EXPORT bool jsonEquals(const Object &a, const Object &b);

ORVEX_APP_EXPORT QString toQString(std::string_view text);

} // namespace orvex::panel_json
