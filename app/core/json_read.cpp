/*
 * Reads typed values out of parsed JSON for callers that must cope with loose backends. Most
 * readers go through `find`, which makes null equal to missing, and then check the type. A wrong
 * type throws in `text`, `boolean`, `objects` and the readers built on `text`, while the numeric
 * readers, `isTrue`, `stringAt`, `nonEmptyText` and `objectAt` treat it as no value. Returned
 * pointers lead into the caller's document and are valid only while it lives unchanged.
 */
#include "app/core/json_read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace orvex::json {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Decimal floating-point text: optional sign, digits, optional fraction, optional exponent.
// NaN and infinity spellings, hexadecimal and thousands separators are refused.
std::optional<double> parseDecimal(std::string_view s)
{
    // The scan below checks the grammar itself and tracks the magnitude; `from_chars` then only
    // converts. Its own grammar would also admit "inf" and "nan".
    s = trimmedBlanks(s);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Decimal exponent of the leading significant digit, to tell overflow from underflow.
    long magnitude = 0;
    bool digits = false;
    bool significant = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        significant = significant || s[i] != '0';
        // Counts integer digits from the first non-zero one: "0123" gives 3. Zeros right after the
        // point count down instead: "0.001" gives -2. A positive result thus means a value of at
        // least 1.
        magnitude += significant ? 1 : 0;
        ++i;
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (!significant && s[i] == '0')
                --magnitude;
            significant = significant || s[i] != '0';
            ++i;
            digits = true;
        }
    }
    // Refuses empty text, a lone sign and a lone point, while ".5" and "5." pass.
    if (!digits)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        const bool negative = j < s.size() && s[j] == '-';
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        const std::size_t expStart = j;
        long exponent = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            // The cap keeps a long run of exponent digits from overflowing and is still far beyond
            // the range of a double.
            exponent = std::min(exponent * 10 + (s[j] - '0'), 100000L);
            ++j;
        }
        // An exponent without digits, as in "1e" or "1e+", spoils the whole text.
        if (j == expStart)
            return std::nullopt;
        magnitude += negative ? -exponent : exponent;
        i = j;
    }
    // Something follows the number, as in "12px", "1,000" or "0x10". Past this point the text
    // holds at least one digit, so `front()` is valid.
    if (i != s.size())
        return std::nullopt;
    // from_chars refuses a leading '+'.
    const std::string_view body = s.front() == '+' ? s.substr(1) : s;
    double result = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), result);
    if (end != body.data() + body.size())
        return std::nullopt;
    // The error code is the same for both directions, so the magnitude decides: "1e400" has 401
    // and is missing, "1e-400" has -399 and becomes zero, with its sign kept.
    if (ec == std::errc::result_out_of_range) {
        // Too large is not finite and so missing; too small is zero.
        if (magnitude > 0)
            return std::nullopt;
        return body.front() == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || !std::isfinite(result))
        return std::nullopt;
    return result;
}

// Converting a double outside the target's range is undefined, so both ends are handled before the
// cast. Expects no NaN, which would pass both tests; `number` lets only finite values through.
qint64 clampToInt64(double v)
{
    constexpr double lo = -9223372036854775808.0; // -2^63, exact
    constexpr double hi = 9223372036854775808.0; // 2^63, exact, one above the maximum
    if (v <= lo)
        return std::numeric_limits<qint64>::min();
    // The maximum, 2^63 - 1, has no exact double, so the test is against 2^63 with `>=`.
    if (v >= hi)
        return std::numeric_limits<qint64>::max();
    return qint64(std::trunc(v));
}

} // namespace

std::string_view trimmedBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// `expected` brings its own article: key "items" and "a list" give: JSON key "items" is not a
// list.
JsonTypeError::JsonTypeError(std::string_view key, std::string_view expected)
    : std::runtime_error("JSON key \"" + std::string(key) + "\" is not " + std::string(expected))
{
}

// Reads the bytes as UTF-8 by their length, so the text needs no terminating zero.
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toStdString(const QString &text)
{
    return text.toStdString();
}

const Value *find(const Object &object, std::string_view key)
{
    const Value *v = object.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

// A null does not stop the search: in {"a": null, "b": 1} the keys a, b lead to the 1. A present
// value of an unexpected type does stop it.
const Value *firstPresent(const Object &object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        if (const Value *v = find(object, key))
            return v;
    }
    return nullptr;
}

// A null pointer is allowed, so results of `find` and `firstPresent` can be passed straight in.
// Booleans, lists and objects give nothing instead of throwing.
std::optional<double> number(const Value *value)
{
    if (!value)
        return std::nullopt;
    switch (value->kind()) {
    case boost::json::kind::double_: {
        const double d = value->get_double();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    case boost::json::kind::int64:
        // Integers beyond 2^53 may be rounded here, which is why `integer` does not take this way
        // for them.
        return double(value->get_int64());
    case boost::json::kind::uint64:
        return double(value->get_uint64());
    case boost::json::kind::string:
        return parseDecimal(std::string_view(value->get_string()));
    default:
        return std::nullopt;
    }
}

std::optional<double> number(const Object &object, std::string_view key)
{
    return number(find(object, key));
}

std::optional<qint64> integer(const Value *value)
{
    // Taken as it is, not by way of a double: 9007199254740993 would come back as
    // 9007199254740992.
    if (value && value->is_int64())
        return value->get_int64();
    if (value && value->is_uint64()) {
        const std::uint64_t u = value->get_uint64();
        // Compared as unsigned, before the conversion could turn a large value negative.
        return u > std::uint64_t(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(u);
    }
    // Fractions and numeric texts end up here: both 12.9 and "12.9" give 12.
    const std::optional<double> d = number(value);
    if (!d)
        return std::nullopt;
    return clampToInt64(*d);
}

std::optional<qint64> integer(const Object &object, std::string_view key)
{
    return integer(find(object, key));
}

std::optional<QString> text(const Object &object, std::string_view key)
{
    const Value *v = find(object, key);
    if (!v)
        return std::nullopt;
    // Only a present value of another type gets this far; null has already counted as missing.
    if (!v->is_string())
        throw JsonTypeError(key, "a text");
    return toQString(v->get_string());
}

// The fallback stands in for a missing or null value only: an empty text is returned as it is, and
// a wrong type still throws.
QString textOr(const Object &object, std::string_view key, const QString &fallback)
{
    return text(object, key).value_or(fallback);
}

// A text of blanks only comes back empty but present, where `nonEmptyText` gives nothing.
std::optional<QString> trimmedText(const Object &object, std::string_view key)
{
    std::optional<QString> t = text(object, key);
    if (t)
        *t = t->trimmed();
    return t;
}

std::optional<QString> nonEmptyText(const Value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    QString t = toQString(value->get_string()).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QString> stringAt(const Object &object, std::string_view key)
{
    // Needs no `find`: a null is not a string and is turned away by the type test.
    const Value *value = object.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return toQString(value->get_string());
}

std::optional<bool> boolean(const Object &object, std::string_view key)
{
    const Value *v = find(object, key);
    if (!v)
        return std::nullopt;
    // Nothing is converted: 1 and "true" throw as well. `isTrue` is the reader that takes them as
    // false.
    if (!v->is_bool())
        throw JsonTypeError(key, "a boolean");
    return v->get_bool();
}

bool isTrue(const Object &object, std::string_view key)
{
    const Value *v = find(object, key);
    return v && v->is_bool() && v->get_bool();
}

// The result points into the array's elements and copies none of them, so it must not outlive
// `object` or a change to that array.
std::vector<const Object *> objects(const Object &object, std::string_view key)
{
    std::vector<const Object *> out;
    const Value *v = find(object, key);
    if (!v)
        return out;
    if (!v->is_array())
        throw JsonTypeError(key, "a list");
    const Array &array = v->get_array();
    // An upper bound, as skipped elements leave the result shorter.
    out.reserve(array.size());
    for (const Value &element : array) {
        if (element.is_object())
            out.push_back(&element.get_object());
    }
    return out;
}

const Object *objectAt(const Object &object, std::string_view key)
{
    const Value *v = find(object, key);
    return v && v->is_object() ? &v->get_object() : nullptr;
}

std::optional<Value> parse(std::string_view bytes, boost::json::storage_ptr storage)
{
    boost::system::error_code ec;
    // With an error code given, malformed, incomplete or empty input is reported there and not by
    // an exception. The value is built on `storage`; if that does not own its memory, the memory
    // must outlive the value.
    Value v = boost::json::parse(bytes, ec, std::move(storage));
    if (ec)
        return std::nullopt;
    return v;
}

} // namespace orvex::json
