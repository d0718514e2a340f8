/*
 * Reads loosely typed JSON without throwing on a missing or wrongly typed field, and compares JSON
 * by value. Most readers start from `at`, which folds a missing key and a null into one null
 * pointer that the value readers accept. Object readers fall back to one shared empty object, so
 * their callers need no null check. Comparison recurses through objects and arrays and treats
 * numbers by value, not by stored type.
 */
#include "app/panels/panel_json.h"

#include <cmath>
#include <limits>

namespace orvex::panel_json {

namespace {

const Object &emptyObject()
{
    // Lives until the program ends, so references to it can be handed out freely.
    static const Object empty;
    return empty;
}

std::optional<qint64> truncated(double number)
{
    // NaN and infinities have no integer value, so they count as no number.
    if (!std::isfinite(number))
        return std::nullopt;
    // As a double this constant rounds up to 2^63, one more than the largest qint64. Hence `>=`
    // below: 2^63 itself must be clamped, because casting a double out of range is undefined.
    constexpr double top = 9223372036854775807.0;
    if (number >= top)
        return std::numeric_limits<qint64>::max();
    if (number <= -top)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(number));
}

bool numbersEqual(const Value &a, const Value &b)
{
    if (a.is_double() || b.is_double()) {
        const Value &whole = a.is_double() ? b : a;
        const double fraction = a.is_double() ? a.get_double() : b.get_double();
        // `whole` is a double only when both are, and then plain comparison is right.
        if (whole.is_double())
            return a.get_double() == b.get_double();
        // An integer equals a double only when the double holds exactly that integer.
        if (std::trunc(fraction) != fraction || std::abs(fraction) > 1.8446744073709552e19)
            return false;
        // The range test comes before the cast, which is undefined outside it. Comparing as
        // integers keeps 9007199254740993 apart from 9007199254740992.0, which a conversion to
        // double would make equal.
        if (whole.is_int64())
            return fraction >= -9223372036854775808.0 && fraction < 9223372036854775808.0
                && static_cast<qint64>(fraction) == whole.get_int64();
        return fraction >= 0 && static_cast<quint64>(fraction) == whole.get_uint64();
    }
    if (a.is_int64() && b.is_int64())
        return a.get_int64() == b.get_int64();
    if (a.is_uint64() && b.is_uint64())
        return a.get_uint64() == b.get_uint64();
    // One is signed and the other unsigned from here on. The sign is tested first, since -1 cast
    // to unsigned would become 18446744073709551615.
    const Value &signedOne = a.is_int64() ? a : b;
    const Value &unsignedOne = a.is_int64() ? b : a;
    return signedOne.get_int64() >= 0
        && static_cast<quint64>(signedOne.get_int64()) == unsignedOne.get_uint64();
}

} // namespace

PanelFormatFailure::PanelFormatFailure(QString message) : ApiFailure(std::move(message))
{
}

const Value *at(const Object &object, std::string_view key)
{
    const Value *value = object.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

QString text(const Object &object, std::string_view key, QString fallback)
{
    const Value *value = at(object, key);
    // The fallback covers an absent, null or non-string value; an empty string is returned as it
    // is.
    return value && value->is_string() ? toQString(value->get_string()) : fallback;
}

std::optional<QString> textOrNull(const Object &object, std::string_view key)
{
    const Value *value = at(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return toQString(value->get_string());
}

bool flag(const Object &object, std::string_view key)
{
    const Value *value = at(object, key);
    // Only a real JSON true counts; 1 and "true" give false.
    return value && value->is_bool() && value->get_bool();
}

qint64 _int(const Value *value, qint64 fallback)
{
    return _intOrNull(value).value_or(fallback);
}

std::optional<qint64> _intOrNull(const Value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    // An unsigned value above the qint64 maximum is clamped to it rather than wrapping to a
    // negative.
    if (value->is_uint64())
        return static_cast<qint64>(std::min<quint64>(
            value->get_uint64(), static_cast<quint64>(std::numeric_limits<qint64>::max())));
    if (value->is_double())
        return truncated(value->get_double());
    // Numbers sent as text are not parsed, so "12" gives none.
    return std::nullopt;
}

std::optional<double> _doubleOrNull(const Value *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->to_number<double>();
}

std::optional<QDateTime> _time(const Value *value)
{
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    const QDateTime parsed
        = QDateTime::fromString(toQString(value->get_string()), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Times are brought to UTC, so 10:00+02:00 becomes 08:00.
    return parsed.toUTC();
}

const Object &_json(const Value *value)
{
    return value && value->is_object() ? value->get_object() : emptyObject();
}

// The pointers lead into the array of `value` and hold only while it is neither changed nor
// destroyed.
std::vector<const Object *> _jsonList(const Value *value)
{
    std::vector<const Object *> items;
    if (!value || !value->is_array())
        return items;
    items.reserve(value->get_array().size());
    for (const Value &item : value->get_array())
        if (item.is_object())
            items.push_back(&item.get_object());
    return items;
}

QStringList _strings(const Value *value)
{
    QStringList items;
    if (!value || !value->is_array())
        return items;
    for (const Value &item : value->get_array())
        if (item.is_string())
            items.append(toQString(item.get_string()));
    return items;
}

ObjectRef orEmpty(ObjectRef json)
{
    // The reference owns nothing but is not null; it points at the static empty object, so it can
    // be dereferenced and copied at will.
    return json ? std::move(json) : ObjectRef(std::shared_ptr<const void>(), &emptyObject());
}

ObjectRef objectRefAt(const ObjectRef &owner, std::string_view key)
{
    const Value *value = owner ? at(*owner, key) : nullptr;
    if (value && value->is_object())
        return alias(owner, value->get_object());
    // A null owner, a missing key and a value of another kind all end in the empty object, never
    // in a null reference.
    return orEmpty(nullptr);
}

// Key order does not matter. Equal sizes plus every key of `a` found in `b` prove the key sets
// equal, as keys are unique within an object.
bool jsonEquals(const Object &a, const Object &b)
{
    if (&a == &b)
        return true;
    if (a.size() != b.size())
        return false;
    for (const auto &entry : a) {
        // Uses if_contains, not `at`, so a key holding null differs from a missing key.
        const Value *other = b.if_contains(entry.key());
        if (!other || !jsonEquals(entry.value(), *other))
            return false;
    }
    return true;
}

bool jsonEquals(const Value &a, const Value &b)
{
    if (&a == &b)
        return true;
    // Must precede the kind check, or 1 and 1.0 would differ by their stored kinds.
    if (a.is_number() && b.is_number())
        return numbersEqual(a, b);
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case boost::json::kind::object:
        return jsonEquals(a.get_object(), b.get_object());
    case boost::json::kind::array: {
        const auto &left = a.get_array();
        const auto &right = b.get_array();
        if (left.size() != right.size())
            return false;
        // Arrays compare by position, so [1,2] and [2,1] differ.
        for (std::size_t index = 0; index < left.size(); ++index)
            if (!jsonEquals(left[index], right[index]))
                return false;
        return true;
    }
    default:
        // Strings, booleans and nulls remain here, already known to be of the same kind.
        return a == b;
    }
}

QString toQString(std::string_view text)
{
    // The length is passed because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace orvex::panel_json
