/*
 * Turns loosely typed JSON values into the short day and session texts of the dashboard. Each
 * reader first checks the value's type and form and returns nothing on a mismatch, so that a
 * malformed payload drops a text instead of showing a wrong one. Only cardCalendarDate always
 * gives a result, by falling back from the value to the card and then to the current time.
 */
#include "app/dashboard/dashboard_dates.h"

#include "app/models/date_text.h"
#include "app/models/reading_rules.h"

#include <array>

namespace orvex {

namespace {

const std::array<const char *, 7> kWeekdays {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const std::array<const char *, 12> kMonths {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::optional<QString> textOf(const json::Value *value)
{
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    return json::toQString(value->get_string());
}

bool hasDayForm(const QString &text)
{
    // The size test must come first, because it keeps the indexed reads in range.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    // Comparing with '0' to '9' admits ASCII digits only, so toInt() later sees plain numbers.
    for (int at : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[at] < u'0' || text[at] > u'9')
            return false;
    }
    return true;
}

QDateTime localMidnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

} // namespace

std::optional<QDate> strictCalendarDay(const json::Value *value)
{
    const std::optional<QString> text = textOf(value);
    if (!text || !hasDayForm(*text))
        return std::nullopt;
    const QDate day(text->left(4).toInt(), text->mid(5, 2).toInt(), text->mid(8, 2).toInt());
    // "2024-02-30" passes the form check and is refused here, since QDate knows the length of each
    // month.
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

std::optional<QString> shortDate(const json::Value *value)
{
    const std::optional<QDate> day = strictCalendarDay(value);
    if (!day)
        return std::nullopt;
    // QDate counts weekdays from Monday = 1 and months from 1, hence the - 1. For 2025-01-07 the
    // first arg() fills in "Tue" and "Jan", the second puts 7 in %3.
    return QStringLiteral("%1, %2 %3")
        .arg(QLatin1String(kWeekdays[day->dayOfWeek() - 1]),
            QLatin1String(kMonths[day->month() - 1]))
        .arg(day->day());
}

QDateTime cardCalendarDate(
    const json::Value *value, const DashboardCard &card, const QDateTime &now)
{
    if (const std::optional<QString> text = textOf(value)) {
        if (const std::optional<DateTimeText> written = readDateTimeText(*text))
            return localMidnight(written->date);
    }
    if (card.occurredAt)
        return localMidnight(card.occurredAt->toLocalTime().date());
    return localMidnight(now.toLocalTime().date());
}

std::optional<QString> dayDistance(const json::Value *value)
{
    const std::optional<double> days = json::number(value);
    // Negatives are refused before rounding, so -0.2 gives nothing rather than "Today".
    if (!days || *days < 0)
        return std::nullopt;
    const qint64 whole = *json::roundedInteger(days);
    if (whole == 0)
        return QStringLiteral("Today");
    if (whole == 1)
        return QStringLiteral("Tomorrow");
    return QStringLiteral("In %1 days").arg(whole);
}

std::optional<QString> earningsSessionLabel(const json::Value *value)
{
    const QString session = textOf(value).value_or(QString());
    if (session == u"before_open")
        return QStringLiteral("Before the open");
    if (session == u"after_close")
        return QStringLiteral("After the close");
    if (session == u"during_market")
        return QStringLiteral("During market hours");
    return std::nullopt;
}

std::optional<QString> detailLine(const QStringList &parts)
{
    // Only an empty list gives nothing; an empty string in it would still get a separator, so
    // callers leave absent parts out.
    return parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.join(u" · "));
}

} // namespace orvex
