/*
 * Holds the market's open state and session times and turns them into short English texts.
 * Timestamps are stored as received and parsed only when a text is built, so an unreadable one
 * costs a phrase and not the whole status. The summary takes the current time from its caller and
 * shows openings in local time, while the closing label uses US Eastern time. Helpers signal an
 * unusable time with an empty string, which the summary replaces with a general phrase.
 */
#include "app/models/market_status.h"

#include "app/models/reading_rules.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <utility>

namespace orvex {

namespace {

// Monday comes first to match `QDate::dayOfWeek`, which counts from 1 for Monday to 7 for Sunday.
// The fixed names keep the texts English under any locale.
const char *const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const months[]
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString weekdayName(const QDate &date)
{
    // Needs a valid date: an invalid one has day 0, which would index before the array.
    return QLatin1String(weekdays[date.dayOfWeek() - 1]);
}

// "9:30 AM", "12:05 AM", "4:00 PM".
QString twelveHourClock(const QTime &time)
{
    // Hours 0 and 12 both leave remainder 0 and must read as 12; 16 gives 4.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

// "2h 5m", "45m"; "" when the time is unreadable or past.
QString timeRemaining(const QString &timestamp, const QDateTime &now)
{
    const std::optional<QDateTime> target = parseDateTime(timestamp);
    if (!target)
        return QString();
    const qint64 remainingMs = now.msecsTo(*target);
    // A target exactly now is not past and gives "0m".
    if (remainingMs < 0)
        return QString();
    // Part minutes are cut off: 7,500,000 ms is 125 minutes and reads "2h 5m", and 59,999 ms reads
    // "0m".
    const qint64 minutes = remainingMs / 60000;
    if (minutes >= 60)
        return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
    return QStringLiteral("%1m").arg(minutes);
}

// "at 9:30 AM", "tomorrow 9:30 AM", "Mon 9:30 AM" in local time; "" when unreadable.
QString openTime(const QString &timestamp, const QDateTime &now)
{
    const std::optional<QDateTime> target = parseDateTime(timestamp);
    if (!target)
        return QString();
    // Both instants are moved to local time before their dates are compared; otherwise "today" and
    // "tomorrow" could be off by a day near midnight.
    const QDateTime local = target->toLocalTime();
    const QDate today = now.toLocalTime().date();
    // Dates other than today and tomorrow show only a weekday, with nothing to tell one week from
    // another.
    QString prefix;
    if (local.date() == today)
        prefix = QStringLiteral("at ");
    else if (local.date() == today.addDays(1))
        prefix = QStringLiteral("tomorrow ");
    else
        prefix = weekdayName(local.date()) + u' ';
    return prefix + twelveHourClock(local.time());
}

} // namespace

MarketVenue::MarketVenue(Fields fields) : m(std::move(fields))
{
}

MarketVenue MarketVenue::fromJson(const json::Object &object)
{
    return MarketVenue({
        .exchange = json::textOr(object, "exchange"),
        .region = json::textOr(object, "region"),
        .isOpen = json::isTrue(object, "is_open"),
        .name = json::text(object, "name"),
    });
}

MarketStatus::MarketStatus(Fields fields) : m(std::move(fields))
{
}

MarketStatus MarketStatus::fromJson(const json::Object &object)
{
    QList<MarketVenue> venues;
    for (const json::Object *venue : json::objects(object, "venues"))
        venues.append(MarketVenue::fromJson(*venue));
    return MarketStatus({
        .isOpen = json::isTrue(object, "is_open"),
        .currentTime = json::text(object, "current_time"),
        .nextClose = json::text(object, "next_close"),
        .nextOpen = json::text(object, "next_open"),
        .lastClose = json::text(object, "last_close"),
        .closureReason = json::text(object, "closure_reason"),
        .holidayName = json::text(object, "holiday_name"),
        .venues = std::move(venues),
    });
}

QString MarketStatus::summary(const QDateTime &now) const
{
    if (m.isOpen) {
        // A close that is missing, unreadable or already past leaves this empty, and the text
        // falls back to "Regular Hours".
        const QString remaining = m.nextClose ? timeRemaining(*m.nextClose, now) : QString();
        return remaining.isEmpty() ? QStringLiteral("Regular Hours")
                                   : QStringLiteral("Closes in ") + remaining;
    }
    // A holiday name takes precedence over the next opening, even when that time is known.
    if (m.holidayName && !m.holidayName->isEmpty())
        return *m.holidayName;
    const QString opening = m.nextOpen ? openTime(*m.nextOpen, now) : QString();
    return opening.isEmpty() ? QStringLiteral("After Hours") : QStringLiteral("Opens ") + opening;
}

QString MarketStatus::venueSignature() const
{
    // Follows the order of the venues, so the same states in another order give a different text;
    // no venues give an empty one.
    QStringList parts;
    for (const MarketVenue &venue : m.venues)
        parts.append(venue.exchange()
            + (venue.isOpen() ? QStringLiteral(":true") : QStringLiteral(":false")));
    return parts.join(u',');
}

std::optional<QString> MarketStatus::atCloseLabel() const
{
    // An open market has no closing label even if the last close is known.
    if (m.isOpen || !m.lastClose)
        return std::nullopt;
    const std::optional<QString> close = formatSessionCloseEt(*m.lastClose);
    if (!close)
        return std::nullopt;
    return QStringLiteral("At close ") + *close;
}

std::optional<QString> MarketStatus::formatSessionCloseEt(const QString &timestamp)
{
    const std::optional<QDateTime> instant = parseDateTime(timestamp);
    if (!instant)
        return std::nullopt;
    // Matches an offset only at the end of the text, with or without the colon: "-04:00" and
    // "-0400" both fit.
    static const QRegularExpression offsetPattern(QStringLiteral("([+-])([0-9]{2}):?([0-9]{2})$"));
    const QRegularExpressionMatch offset = offsetPattern.match(timestamp);
    // A text without an offset or a final Z names no zone, so its instant would depend on the
    // machine's own zone.
    if (!offset.hasMatch() && !timestamp.toUpper().endsWith(u'Z'))
        return std::nullopt;

    // The label says ET, so the clock is Eastern whatever zone the server wrote the instant in;
    // only without time zone data does the written offset stand in.
    static const QTimeZone eastern(QByteArrayLiteral("America/New_York"));
    const int sign = offset.captured(1) == u"-" ? -1 : 1;
    // "-04:00" gives -1 * (4 * 3600 + 0) = -14400 seconds. After a final Z the captures are empty
    // and convert to 0, which is UTC.
    const int writtenOffset
        = sign * (offset.captured(2).toInt() * 3600 + offset.captured(3).toInt() * 60);
    const QDateTime wall = eastern.isValid() ? instant->toTimeZone(eastern)
                                             : instant->toOffsetFromUtc(writtenOffset);
    // The date is taken after the conversion, since it can differ from the written one: 02:00 UTC
    // on May 4 is 10:00 PM on May 3 in Eastern daylight time.
    const QDate date = wall.date();
    return weekdayName(date) + QStringLiteral(", ") + QLatin1String(months[date.month() - 1]) + u' '
        + QString::number(date.day()) + QStringLiteral(" \u00B7 ") + twelveHourClock(wall.time())
        + QStringLiteral(" ET");
}

} // namespace orvex
