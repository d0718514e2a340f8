/*
 * Collects the shared rules for reading JSON answers: picking a value by several possible keys,
 * turning it into text, a number or a time, and writing texts and times back. Tolerant readers
 * return an empty optional, zero or an empty list, while strictWholeNumber and firstTextIn throw
 * JsonTypeError for a value of the wrong type. The integer readers differ on fractions:
 * roundedInteger rounds and count truncates. Several functions return pointers or references into
 * the caller's JSON, which must outlive them.
 */
#include "app/models/reading_rules.h"

#include "app/models/date_text.h"
#include "app/models/decimal_text.h"

#include <charconv>
#include <cmath>
#include <limits>

// ---- Texts, dates, numbers and symbols ----
namespace orvex {

std::optional<QString> nonEmptyString(const json::Value *value)
{
    return json::nonEmptyText(value);
}

std::optional<QDateTime> parseDateTime(const json::Value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return parseDateTime(json::toQString(value->get_string()));
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    // Text that readDateTimeText cannot read gives nothing; otherwise placedInTime turns its
    // result into the final time.
    const std::optional<DateTimeText> read = readDateTimeText(text);
    return read ? placedInTime(*read) : std::nullopt;
}

std::optional<QString> firstText(
    const json::Object &object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        // The first key found decides, even if its value then yields no text; later keys are not
        // tried.
        if (json::find(object, key))
            return json::text(object, key);
    }
    return std::nullopt;
}

std::optional<double> firstNumber(
    const json::Object &object, std::initializer_list<std::string_view> keys)
{
    return json::number(json::firstPresent(object, keys));
}

QString tickerSymbol(const QString &text)
{
    return text.trimmed().toUpper();
}

QString symbolAt(const json::Object &object, std::initializer_list<std::string_view> keys)
{
    // A missing symbol comes back as empty text, so callers test for emptiness and not for an
    // optional.
    return tickerSymbol(firstText(object, keys).value_or(QString()));
}

QString statusWord(const json::Object &answer)
{
    // An answer without a status counts as available. Compare the result with lower-case words.
    return json::textOr(answer, "status", QStringLiteral("available")).toLower();
}

const json::Object &payloadOf(const json::Object &answer)
{
    // An answer without a "data" object is its own payload. The result refers into `answer`, so a
    // temporary must not be passed and the result kept.
    const json::Object *data = json::objectAt(answer, "data");
    return data ? *data : answer;
}

QString textForm(const json::Value &value)
{
    switch (value.kind()) {
    case boost::json::kind::string:
        return json::toQString(value.get_string());
    case boost::json::kind::int64:
        return QString::number(value.get_int64());
    case boost::json::kind::uint64:
        return QString::number(value.get_uint64());
    case boost::json::kind::double_: {
        // A floating number keeps a fraction mark, so 2024.0 never reads as the integer 2024.
        const QString text = shortestNumber(value.get_double());
        // Text with a point or an exponent already reads as fractional; a bare "2024" becomes
        // "2024.0", which integerText then refuses.
        const bool plain = !text.contains(u'.') && !text.contains(u'e');
        return plain ? text + QStringLiteral(".0") : text;
    }
    case boost::json::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays and objects come out as JSON source, so null becomes the word "null".
    default:
        return json::toQString(boost::json::serialize(value));
    }
}

} // namespace orvex

// ---- Content records ----
namespace orvex {

std::optional<qint64> integerText(const QString &text)
{
    // The string must stay a named local, because `body` is a view into it.
    const std::string digits = text.trimmed().toStdString();
    std::string_view body = digits;
    // std::from_chars accepts a minus but no plus, so a leading plus is dropped first: "+42" gives
    // 42.
    if (!body.empty() && body.front() == '+')
        body.remove_prefix(1);
    if (body.empty() || body.front() == '+')
        return std::nullopt;
    qint64 result = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), result);
    // The end check refuses leftovers, so "12abc" and "2024.0" give nothing instead of 12 and
    // 2024. A value beyond 64 bits comes back as an error code.
    if (ec != std::errc() || end != body.data() + body.size())
        return std::nullopt;
    return result;
}

std::optional<qint64> wholeNumber(const json::Value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return json::integer(value);
    // Other kinds go through their text: the string "42" gives 42, while true becomes "true" and
    // is refused.
    return integerText(textForm(*value));
}

std::optional<qint64> strictWholeNumber(const FoundValue &found)
{
    if (!found.value)
        return std::nullopt;
    // Absence is allowed, a wrong type is not. The error carries the key that matched, which
    // matters when several were tried.
    if (!found.value->is_number())
        throw json::JsonTypeError(found.key, "a number");
    return json::integer(found.value);
}

std::optional<qint64> strictWholeNumber(const json::Object &object, std::string_view key)
{
    return strictWholeNumber({json::find(object, key), key});
}

FoundValue firstPresentIn(std::initializer_list<const json::Object *> objects,
    std::initializer_list<std::string_view> keys)
{
    // Objects take priority over keys: the last key in the first object beats the first key in the
    // second. The pointers are dereferenced unchecked, so none may be null.
    for (const json::Object *object : objects) {
        for (std::string_view key : keys) {
            if (const json::Value *value = json::find(*object, key))
                return {value, key};
        }
    }
    return {};
}

std::optional<QString> firstTextIn(std::initializer_list<const json::Object *> objects,
    std::initializer_list<std::string_view> keys)
{
    const FoundValue found = firstPresentIn(objects, keys);
    if (!found.value)
        return std::nullopt;
    if (!found.value->is_string())
        throw json::JsonTypeError(found.key, "a text");
    return json::toQString(found.value->get_string());
}

QStringList cleanedTexts(const json::Array &array, bool upperCase)
{
    QStringList out;
    for (const json::Value &element : array) {
        // Skipped before conversion, since textForm would put the word "null" in the list. Numbers
        // and booleans are kept: [" abc ", null, 5] in upper case gives "ABC" and "5".
        if (element.is_null())
            continue;
        const QString text = textForm(element);
        const QString cleaned = upperCase ? tickerSymbol(text) : text.trimmed();
        if (!cleaned.isEmpty())
            out.append(cleaned);
    }
    return out;
}

} // namespace orvex

// ---- Lists and nested objects ----
namespace orvex::json {

const boost::json::object &objectOrEmpty(const boost::json::object &object, std::string_view key)
{
    // Static, so the reference stays valid after the call when the key is missing.
    static const boost::json::object empty;
    const boost::json::object *found = objectAt(object, key);
    return found ? *found : empty;
}

// The pointers refer into `value` and are valid while it lives unchanged; elements that are not
// objects are skipped.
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

std::optional<qint64> roundedInteger(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    constexpr double lo = -9223372036854775808.0; // -2^63, exact
    constexpr double hi = 9223372036854775808.0; // 2^63, one above the maximum
    const double rounded = std::round(*value);
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (rounded <= lo)
        return std::numeric_limits<qint64>::min();
    if (rounded >= hi)
        return std::numeric_limits<qint64>::max();
    return qint64(rounded);
}

} // namespace orvex::json

// ---- Counts and section envelopes of endpoint answers ----
namespace orvex::endpoints {

std::optional<qint64> count(const boost::json::value *value)
{
    if (!value)
        return std::nullopt;
    if (const auto *whole = value->if_int64())
        return *whole;
    // An unsigned value above the signed maximum is capped there, since a plain cast would turn it
    // negative.
    if (const auto *unsignedWhole = value->if_uint64())
        return static_cast<qint64>(
            std::min<std::uint64_t>(*unsignedWhole, std::numeric_limits<qint64>::max()));
    const auto *real = value->if_double();
    // Not-a-number fails both range tests below and would reach the cast, so it is refused here.
    // Strings also end here with nothing, unlike in wholeNumber.
    if (!real || std::isnan(*real))
        return std::nullopt;
    constexpr double limit = 9.2233720368547748e18;
    if (*real >= limit)
        return std::numeric_limits<qint64>::max();
    if (*real <= -limit)
        return std::numeric_limits<qint64>::min();
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(std::trunc(*real));
}

std::optional<boost::json::object> liftSection(
    const boost::json::object &answer, std::initializer_list<std::string_view> keys)
{
    const auto found = answer.find("data");
    if (found == answer.end() || !found->value().is_object())
        return std::nullopt;
    // Works on a copy, so `answer` stays untouched and the result does not depend on its lifetime.
    boost::json::object lifted = found->value().get_object();
    for (const std::string_view key : keys) {
        const auto envelope = answer.find(key);
        // The payload's own entry wins. With data {a: 1} beside a: 9 and b: 2, the keys a and b
        // give {a: 1, b: 2}.
        if (envelope != answer.end() && !lifted.contains(key))
            lifted.emplace(key, envelope->value());
    }
    return lifted;
}

} // namespace orvex::endpoints

// ---- Administration answers ----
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
    // Goes by count, so the string "12" gives 0 here but 12 in integerOrZero, and fractions are
    // truncated.
    return endpoints::count(value).value_or(0);
}

std::optional<QString> textOrNone(const json::Value *value)
{
    if (!value)
        return std::nullopt;
    // Numbers and booleans count as text here, while stringOrNone accepts strings alone. Neither
    // trims, so a blank-only string is kept.
    QString text = textForm(*value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> stringOrNone(const json::Value *value)
{
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return json::toQString(value->get_string());
}

QList<json::Object> objectList(const json::Value *value)
{
    QList<json::Object> objects;
    if (!value || !value->is_array())
        return objects;
    for (const json::Value &element : value->get_array()) {
        // Each object is copied, so the list may outlive the JSON, unlike the pointers from
        // objectElements.
        if (element.is_object())
            objects.append(element.get_object());
    }
    return objects;
}

} // namespace orvex::admin

// ---- Stored JSON forms ----
namespace orvex {

json::Value timeToJson(const std::optional<QDateTime> &time)
{
    // A missing time is stored as JSON null, not as an empty string.
    if (!time)
        return nullptr;
    return json::Value(json::toStdString(time->toString(Qt::ISODateWithMs)));
}

json::Value textToJson(const std::optional<QString> &text)
{
    // Missing becomes null while empty text stays "", so the two remain distinct in the stored
    // form.
    if (!text)
        return nullptr;
    return json::Value(json::toStdString(*text));
}
} // namespace orvex
