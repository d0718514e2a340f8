/*
 * Reads loosely typed JSON into Qt and C++ values, compares JSON objects and formats dollar
 * amounts. The readers accept the pointer that field returns, null included, and check the type
 * before each typed access, so a lookup can be passed straight to a reader without a test between
 * them. displayText builds on numberText, calendarDate on stringValue, and sameJson and sameValue
 * call each other to descend into nested objects.
 */
#include "app/strategylab/strategy_lab_fields.h"

#include "app/core/json_read.h"
#include "app/models/decimal_text.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace orvex::strategylab {

QString displayText(const boost::json::value *value)
{
    if (value && value->is_string())
        return json::toQString(value->get_string());
    // The check keeps a missing value out of numberText, which would write it as "null".
    if (value && value->is_number())
        return numberText(value);
    return {};
}

QString numberText(const boost::json::value *value)
{
    if (!value)
        return QStringLiteral("null");
    // Integers are printed without passing through a double, so 9007199254740993 keeps its last
    // digit.
    if (value->is_int64())
        return QString::number(value->get_int64());
    if (value->is_uint64())
        return QString::number(value->get_uint64());
    if (value->is_double())
        return shortestNumber(value->get_double());
    // Serializing keeps JSON notation, so a string comes out with its quotes; displayText handles
    // strings before it gets this far.
    return json::toQString(boost::json::serialize(*value));
}

std::optional<qint64> wholeNumber(const boost::json::value *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    // Values beyond the signed range are capped rather than wrapped to negative:
    // 18446744073709551615 gives 9223372036854775807.
    if (value->is_uint64())
        return static_cast<qint64>(
            std::min<std::uint64_t>(value->get_uint64(), std::numeric_limits<qint64>::max()));
    // -2.7 becomes -2; an infinity stays infinite and is turned away by the next test.
    const double number = std::trunc(value->get_double());
    if (!std::isfinite(number))
        return std::nullopt;
    // Casting a double outside the range of qint64 is undefined, so it is clamped first to just
    // inside: 1e19 gives 9200000000000000000.
    return static_cast<qint64>(std::clamp(number, -9.2e18, 9.2e18));
}

std::optional<double> finiteNumber(const boost::json::value *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->to_number<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<QString> stringValue(const boost::json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return json::toQString(value->get_string());
}

boost::json::object objectValue(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return {};
    return value->get_object();
}

QStringList cleanStrings(const boost::json::value *value)
{
    QStringList strings;
    if (!value || !value->is_array())
        return strings;
    for (const boost::json::value &element : value->get_array()) {
        // Elements of other types are skipped, not converted: ["a", 3, " ", " b "] gives "a" and "
        // b ".
        if (element.is_string() && !json::toQString(element.get_string()).trimmed().isEmpty())
            strings.append(json::toQString(element.get_string()));
    }
    return strings;
}

std::optional<QDate> calendarDate(const boost::json::value *value)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const std::optional<QString> text = stringValue(value);
    if (!text || !shape.match(*text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(*text, Qt::ISODate);
    // "2024-02-30" has the right shape but is no valid date. Writing the date back also catches a
    // trailing newline, which "$" in the pattern lets through.
    if (!date.isValid() || date.toString(Qt::ISODate) != *text)
        return std::nullopt;
    return date;
}

namespace {

bool sameValue(const boost::json::value &a, const boost::json::value &b)
{
    // Only directly nested objects take the side-by-side walk; arrays, with any objects inside
    // them, use the library's own comparison.
    if (a.is_object() && b.is_object())
        return sameJson(a.get_object(), b.get_object());
    return a == b;
}

} // namespace

bool sameJson(const boost::json::object &a, const boost::json::object &b)
{
    // Equal sizes keep the second iterator within bounds below. As keys are unique, finding each
    // key of one object in the other then proves that both hold the same keys.
    if (a.size() != b.size())
        return false;
    auto other = b.begin();
    for (const auto &entry : a) {
        if (other->key() == entry.key()) {
            if (!sameValue(entry.value(), other->value()))
                return false;
        } else {
            const boost::json::value *found = b.if_contains(entry.key());
            if (!found || !sameValue(entry.value(), *found))
                return false;
        }
        // Advances after a lookup as well, so the walk stays in step and fast matches resume once
        // the order agrees again.
        ++other;
    }
    return true;
}

const boost::json::value *field(const boost::json::object &object, std::string_view key)
{
    // The pointer leads into the object itself, so it is valid only while that object lives and is
    // not changed.
    return object.if_contains(key);
}

} // namespace orvex::strategylab

namespace orvex {

QString strategyLabDollars(double amount)
{
    // The sign is set aside so that the grouping below sees digits alone.
    const QString digits = fixedDecimal(std::fabs(amount), 2);
    const qsizetype point = digits.indexOf(u'.');
    QString whole = digits.left(point);
    // Works from the right so that earlier insertions do not shift later ones: "1234567" gets
    // commas at 4 and then 1, giving "1,234,567". For "123" the start is 0 and no comma is added.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    return (amount < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + whole + digits.mid(point);
}

} // namespace orvex
