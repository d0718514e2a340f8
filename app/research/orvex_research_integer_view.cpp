/*
 * Converts between JSON and a number held both as a 64-bit value and as exact text. The readers
 * fill the two separately, so a text too large for the value is still kept, and saturated turns
 * such a text into a usable limit.
 */
#include "app/research/orvex_research_integer_view.h"

#include "app/research/orvex_research_json.h"

#include <limits>

namespace orvex {

namespace {

QString decimalOr0(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("0");
}

} // namespace

OrvexResearchIntegerView OrvexResearchIntegerView::fromJson(const json::Object &object)
{
    OrvexResearchIntegerView view;
    view.value = research::asNullableInt(research::firstNonNull(object, {"value", "tokens"}));
    const json::Value *exact
        = research::firstNonNull(object, {"exact", "exact_value", "exact_tokens"});
    // An exact amount that is not a text is ignored: with value 42 the text becomes "42", without
    // a value "0".
    view.exact = exact && exact->is_string() ? json::toQString(exact->get_string())
                                             : decimalOr0(view.value);
    return view;
}

OrvexResearchIntegerView OrvexResearchIntegerView::fromDynamic(const json::Value *value)
{
    if (value && value->is_object())
        return fromJson(value->get_object());
    OrvexResearchIntegerView view;
    view.value = research::asNullableInt(value);
    view.exact = value && value->is_string() ? json::toQString(value->get_string())
                                             : decimalOr0(view.value);
    return view;
}

OrvexResearchIntegerView OrvexResearchIntegerView::of(qint64 value)
{
    return {value, QString::number(value)};
}

qint64 OrvexResearchIntegerView::saturated(qint64 fallback) const
{
    if (value)
        return *value;
    // Without a value, the exact text counts only past 64 bits: a missing value also leaves
    // the text "0", which must not stand for a generation or cursor of 0.
    const std::string text = exact.toStdString();
    // A view into `text`, which must stay alive. The sign is cut off for the digit check alone;
    // integerFromText gets the whole text.
    std::string_view body = json::trimmedBlanks(text);
    const bool negative = body.starts_with('-');
    if (negative || body.starts_with('+'))
        body.remove_prefix(1);
    // A text that fits 64 bits gives the fallback: "12" does, while "9223372036854775808" gives
    // the upper limit.
    if (body.empty() || body.find_first_not_of("0123456789") != std::string_view::npos
        || research::integerFromText(text))
        return fallback;
    return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

json::Object OrvexResearchIntegerView::toJson() const
{
    json::Object object;
    // A missing value is written as null beside its exact text.
    object["value"] = value ? json::Value(*value) : json::Value(nullptr);
    object["exact"] = exact.toStdString();
    return object;
}

} // namespace orvex
