/*
 * Reads integers, texts and lists out of parsed JSON under two policies, and writes optional
 * values back as JSON. The lenient readers answer nothing for unusable input, while the strict
 * ones throw a JsonTypeError naming the key that was found. That is why firstPresentIn returns the
 * key together with the value: firstTextIn and strictWholeNumber need it for their error.
 */
#include "app/models/record_readers.h"

#include <charconv>

namespace orvex {

std::optional<qint64> integerText(const QString &text)
{
    const std::string digits = text.trimmed().toStdString();
    std::string_view body = digits;
    // std::from_chars accepts a minus sign but no plus, so one leading plus is removed first:
    // "+42" is parsed as "42".
    if (!body.empty() && body.front() == '+')
        body.remove_prefix(1);
    if (body.empty() || body.front() == '+')
        return std::nullopt;
    qint64 result = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), result);
    // The end check rejects text that only starts as a number: "12abc" parses to 12 but stops
    // before the "a". A value beyond 64 bits sets ec instead.
    if (ec != std::errc() || end != body.data() + body.size())
        return std::nullopt;
    return result;
}

std::optional<qint64> wholeNumber(const json::Value *value)
{
    if (!value)
        return std::nullopt;
    // Numbers must not take the text route below, where 3.7 would become "3.7" and fail as an
    // integer instead of giving 3.
    if (value->is_number())
        return json::integer(value);
    return integerText(textForm(*value));
}

std::optional<qint64> strictWholeNumber(const FoundValue &found)
{
    if (!found.value)
        return std::nullopt;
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
    for (const json::Object *object : objects) {
        for (std::string_view key : keys) {
            // The result points into the caller's object and must not outlive it. The object
            // pointers are dereferenced unchecked, so none may be null.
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
        // With upperCase set, [" aapl ", null, 7] gives "AAPL" and "7".
        if (element.is_null())
            continue;
        const QString text = textForm(element);
        const QString cleaned = upperCase ? tickerSymbol(text) : text.trimmed();
        if (!cleaned.isEmpty())
            out.append(cleaned);
    }
    return out;
}

json::Value timeToJson(const std::optional<QDateTime> &time)
{
    if (!time)
        return nullptr;
    // The time is written in its own time spec, without conversion: a local time gets no zone
    // suffix.
    return json::Value(json::toStdString(time->toString(Qt::ISODateWithMs)));
}

json::Value textToJson(const std::optional<QString> &text)
{
    if (!text)
        return nullptr;
    return json::Value(json::toStdString(*text));
}

} // namespace orvex
