/*
 * Turns loosely typed JSON values and texts into Qt and standard types, answering with a default
 * instead of an error. Integers funnel through asNullableInt and integerFromText, and times
 * through the two utcMoment overloads, so the rules for each kind sit in one place. The time path
 * widens ASCII bytes into a stack buffer, parses them and shifts the result to UTC. The functions
 * keep no state apart from two constant empty containers, which some of them hand out by
 * reference.
 */
#include "app/research/orvex_research_json.h"

#include "app/models/date_text.h"

#include <charconv>

namespace orvex::research {

namespace {

// Date-time texts longer than this are not research times.
constexpr std::size_t kLongestTimeText = 64;

// The written clock time is first taken as UTC and the offset is then subtracted: 02:30 with an
// offset of 120 minutes loses 7200 seconds and becomes 00:30 UTC. A missing offset counts as 0.
std::optional<QDateTime> utcMoment(QStringView text)
{
    const std::optional<DateTimeText> read = readDateTimeText(text);
    if (!read)
        return std::nullopt;
    const QDateTime asWritten(read->date, read->time, Qt::UTC);
    return asWritten.addSecs(-qint64(read->offsetMinutes.value_or(0)) * 60);
}

// The ASCII text widened without an allocation; false when it is too long or not ASCII.
bool widenAscii(std::string_view text, char16_t (&buffer)[kLongestTimeText])
{
    // This check must precede the loop, since it keeps the writes inside the buffer. 64 characters
    // still fit; 65 are refused.
    if (text.size() > kLongestTimeText)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters where char is signed: a byte above 0x7f would be negative there and
        // pass the comparison.
        if (static_cast<unsigned char>(text[i]) > 0x7f)
            return false;
        buffer[i] = char16_t(text[i]);
    }
    return true;
}

std::optional<QDateTime> utcMoment(std::string_view text)
{
    char16_t buffer[kLongestTimeText];
    if (!widenAscii(text, buffer))
        return std::nullopt;
    // The buffer has no terminator, so the view must carry the length.
    return utcMoment(QStringView(buffer, qsizetype(text.size())));
}

} // namespace

const json::Object &asObject(const json::Value *value)
{
    // Static, so the returned reference stays valid after the call.
    static const json::Object empty;
    return value && value->is_object() ? value->get_object() : empty;
}

const json::Array &asList(const json::Value *value)
{
    static const json::Array empty;
    return value && value->is_array() ? value->get_array() : empty;
}

QStringList asStringList(const json::Value *value)
{
    QStringList texts;
    for (const json::Value &element : asList(value)) {
        if (element.is_string())
            texts.append(json::toQString(element.get_string()));
    }
    return texts;
}

std::optional<qint64> integerFromText(std::string_view text)
{
    text = json::trimmedBlanks(text);
    // One sign at most; from_chars takes a minus but no plus.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    qint64 result = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    // from_chars stops at the first character it cannot use, so "12a" fails on the end check,
    // while an empty or overflowing text fails on the error code. "+-5" keeps its plus above and
    // fails too.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return result;
}

std::optional<qint64> asNullableInt(const json::Value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return json::integer(value);
    if (value->is_string())
        return integerFromText(value->get_string());
    return std::nullopt;
}

qint64 asInt(const json::Value *value, qint64 fallback)
{
    return asNullableInt(value).value_or(fallback);
}

// The stored kind decides, not the value: 3.0 is held as a double and gives nothing here, although
// asNullableInt accepts it.
std::optional<qint64> asStrictInt(const json::Value *value)
{
    if (!value || !(value->is_int64() || value->is_uint64()))
        return std::nullopt;
    return json::integer(value);
}

std::optional<double> asNullableDouble(const json::Value *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->to_number<double>();
}

QDateTime epochUtc()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

std::optional<QDateTime> asNullableUtcTime(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return utcMoment(QStringView(text));
}

std::optional<QDateTime> asNullableUtcTime(const json::Value *value)
{
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return utcMoment(std::string_view(value->get_string()));
}

// An unreadable text and a real 1970-01-01T00:00:00Z look the same in the result; a caller that
// must tell them apart needs asNullableUtcTime.
QDateTime asUtcTime(const QString &text)
{
    return asNullableUtcTime(text).value_or(epochUtc());
}

QDateTime asUtcTime(const json::Value *value)
{
    return asNullableUtcTime(value).value_or(epochUtc());
}

bool isReadableTime(std::string_view text)
{
    char16_t buffer[kLongestTimeText];
    return widenAscii(text, buffer)
        && readDateTimeText(QStringView(buffer, qsizetype(text.size()))).has_value();
}

QString textOr(const json::Value *value, const QString &fallback)
{
    return value && value->is_string() ? json::toQString(value->get_string()) : fallback;
}

std::optional<QString> textOrNone(const json::Value *value)
{
    if (value && value->is_string())
        return json::toQString(value->get_string());
    return std::nullopt;
}

// A number 3 becomes the text 3, and a string loses its quotes. The fallback covers nullptr only,
// so look values up with at, which turns a JSON null into nullptr.
QString textForm(const json::Value *value, const QString &fallback)
{
    if (!value)
        return fallback;
    if (value->is_string())
        return json::toQString(value->get_string());
    return json::toQString(boost::json::serialize(*value));
}

bool booleanOr(const json::Value *value, bool fallback)
{
    return value && value->is_bool() ? value->get_bool() : fallback;
}

// The result refers into the object passed in, so that object must outlive it.
const json::Object &objectOrSelf(const json::Object &object, std::string_view key)
{
    const json::Value *nested = at(object, key);
    return nested && nested->is_object() ? nested->get_object() : object;
}

} // namespace orvex::research
