/*
 * Shared readers for the administration records, which take the pointer of a field lookup, null
 * included, and answer with a value, a default or nothing. Records choose by strictness:
 * textOrNone accepts other kinds through their text form, stringOrNone takes strings alone.
 */
#include "app/admin/admin_reading.h"

#include "app/core/endpoints/endpoint_rules.h"
#include "app/models/reading_rules.h"
#include "app/models/record_readers.h"

namespace orvex::admin {

std::optional<qint64> integerOrNone(const json::Value *value)
{
    return wholeNumber(value);
}

qint64 integerOrZero(const json::Value *value)
{
    return wholeNumber(value).value_or(0);
}

qint64 numberOrZero(const json::Value *value)
{
    return endpoints::count(value).value_or(0);
}

std::optional<QString> textOrNone(const json::Value *value)
{
    if (!value)
        return std::nullopt;
    QString text = textForm(*value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> stringOrNone(const json::Value *value)
{
    // The order matters: get_string needs a value already known to be a string.
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return json::toQString(value->get_string());
}

QList<json::Object> objectList(const json::Value *value)
{
    QList<json::Object> objects;
    // A caller can loop over the result without checking first.
    if (!value || !value->is_array())
        return objects;
    for (const json::Value &element : value->get_array()) {
        if (element.is_object())
            objects.append(element.get_object());
    }
    return objects;
}

} // namespace orvex::admin
