#pragma once

#include "app/app_export.h"
#include "app/core/api_failure.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <functional>
#include <optional>
#include <string_view>

// The value readers every checklist record is read with. A wrong type reads as the default;
// only a list-valued key holding something else fails the answer.
namespace orvex::checklist_json {

using Value = boost::json::value;
using Object = boost::json::object;

// A checklist answer that cannot be read; reported like any failed load.
class ORVEX_APP_EXPORT ChecklistFormatFailure : public ApiFailure {
public:
    ChecklistFormatFailure();
};

ORVEX_APP_EXPORT const Value *field(const Object &object, std::string_view key);
// A string as sent, else empty.
ORVEX_APP_EXPORT QString readText(const Value *value);
// A string whose trimmed form is not empty, as sent; else none.
ORVEX_APP_EXPORT std::optional<QString> readOptionalText(const Value *value);
// A finite number of at least 0 truncated toward zero, else 0.
ORVEX_APP_EXPORT qint64 readCount(const Value *value);
// A finite number above 0 truncated toward zero, else none.
ORVEX_APP_EXPORT std::optional<qint64> readPositive(const Value *value);
ORVEX_APP_EXPORT bool readFlag(const Value *value);
// The object, else the shared empty one.
ORVEX_APP_EXPORT const Object &readObject(const Value *value);
// The non-blank strings of a list as sent, else empty.
ORVEX_APP_EXPORT QStringList readStrings(const Value *value);
ORVEX_APP_EXPORT std::optional<QDateTime> readTime(const Value *value);
// Null or absent is empty; a list goes element by element through `entry` (none skips it);
// anything else throws ChecklistFormatFailure.
template<typename T>
QList<T> readRecords(
    const Value *value, const std::function<std::optional<T>(const Value &)> &entry)
{
    QList<T> records;
    if (!value || value->is_null())
        return records;
    if (!value->is_array())
        throw ChecklistFormatFailure();
    for (const Value &element : value->get_array())
        if (std::optional<T> record = entry(element))
            records.append(std::move(*record));
    return records;
}
ORVEX_APP_EXPORT QString toQString(std::string_view text);

} // namespace orvex::checklist_json
