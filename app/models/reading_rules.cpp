#include "app/models/reading_rules.h"

#include "app/models/decimal_text.h"

#include <QRegularExpression>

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
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    // ISO years count a year 0; the calendar here goes from 1 BC straight to AD 1.
    int year = m.captured(1).toInt();
    if (year <= 0)
        --year;
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    const int millisecond = m.captured(7).left(3).leftJustified(3, u'0').toInt();
    if (!date.isValid() || !QTime::isValid(hour, minute, second, millisecond))
        return std::nullopt;
    const QTime time(hour, minute, second, millisecond);

    if (m.captured(8).isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        return local.isValid() ? std::optional<QDateTime>(local) : std::nullopt;
    }
    int offsetMinutes = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetMinutes = (m.captured(9) == u"-" ? -1 : 1) * (hours * 60 + minutes);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-qint64(offsetMinutes) * 60);
}

std::optional<QString> firstText(
    const json::Object &object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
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
    return tickerSymbol(firstText(object, keys).value_or(QString()));
}

QString statusWord(const json::Object &answer)
{
    return json::textOr(answer, "status", QStringLiteral("available")).toLower();
}

const json::Object &payloadOf(const json::Object &answer)
{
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
        const bool plain = !text.contains(u'.') && !text.contains(u'e');
        return plain ? text + QStringLiteral(".0") : text;
    }
    case boost::json::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return json::toQString(boost::json::serialize(value));
    }
}

} // namespace orvex
