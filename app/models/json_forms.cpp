#include "app/models/json_forms.h"

#include "app/core/json_read.h"
#include "app/models/decimal_text.h"

#include <cmath>
#include <limits>

namespace orvex::json {

QString textForm(const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::string:
        return toQString(value.get_string());
    case boost::json::kind::int64:
        return QString::number(value.get_int64());
    case boost::json::kind::uint64:
        return QString::number(value.get_uint64());
    case boost::json::kind::double_: {
        const double d = value.get_double();
        QString text = d == 0 && std::signbit(d) ? QStringLiteral("-0") : shortestNumber(d);
        if (std::isfinite(d) && !text.contains(u'.') && !text.contains(u'e'))
            text += QStringLiteral(".0");
        return text;
    }
    case boost::json::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case boost::json::kind::null:
        return QStringLiteral("null");
    default:
        return toQString(boost::json::serialize(value));
    }
}

const boost::json::object &objectOrEmpty(const boost::json::object &object, std::string_view key)
{
    static const boost::json::object empty;
    const boost::json::object *found = objectAt(object, key);
    return found ? *found : empty;
}

std::vector<const boost::json::object *> objectElements(const boost::json::value *value)
{
    std::vector<const boost::json::object *> out;
    if (!value || !value->is_array())
        return out;
    for (const boost::json::value &element : value->get_array()) {
        if (element.is_object())
            out.push_back(&element.get_object());
    }
    return out;
}

std::optional<QString> firstText(
    const boost::json::object &object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        if (find(object, key))
            return text(object, key);
    }
    return std::nullopt;
}

std::optional<qint64> roundedInteger(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    constexpr double lo = -9223372036854775808.0; // -2^63, exact
    constexpr double hi = 9223372036854775808.0; // 2^63, one above the maximum
    const double rounded = std::round(*value);
    if (rounded <= lo)
        return std::numeric_limits<qint64>::min();
    if (rounded >= hi)
        return std::numeric_limits<qint64>::max();
    return qint64(rounded);
}

} // namespace orvex::json
