/*
 * Small readers over Boost.JSON values that turn a missing or mistyped input into an empty result
 * instead of an error, plus a conversion from double to a 64-bit integer that saturates at both
 * ends.
 */
#include "app/models/json_forms.h"

#include "app/core/json_read.h"

#include <cmath>
#include <limits>

namespace orvex::json {

const boost::json::object &objectOrEmpty(const boost::json::object &object, std::string_view key)
{
    // Static because the function returns a reference: the shared empty object outlives every
    // call.
    static const boost::json::object empty;
    const boost::json::object *found = objectAt(object, key);
    return found ? *found : empty;
}

std::vector<const boost::json::object *> objectElements(const boost::json::value *value)
{
    // The pointers lead into `value`, so they hold only while that value lives unmodified.
    std::vector<const boost::json::object *> out;
    if (!value || !value->is_array())
        return out;
    for (const boost::json::value &element : value->get_array()) {
        if (element.is_object())
            out.push_back(&element.get_object());
    }
    return out;
}

std::optional<qint64> roundedInteger(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    constexpr double lo = -9223372036854775808.0; // -2^63, exact
    constexpr double hi = 9223372036854775808.0; // 2^63, one above the maximum
    const double rounded = std::round(*value);
    // Both bounds are tested before the cast, since casting a double outside the range is
    // undefined; 1e19 gives the maximum.
    if (rounded <= lo)
        return std::numeric_limits<qint64>::min();
    if (rounded >= hi)
        return std::numeric_limits<qint64>::max();
    return qint64(rounded);
}

} // namespace orvex::json
