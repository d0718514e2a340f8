#include "app/models/new_york_time.h"

#include <QDate>

namespace orvex {

namespace {

// The `nth` Sunday of `month` in `year`.
QDate nthSunday(int year, int month, int nth)
{
    const QDate first(year, month, 1);
    const int toSunday = (7 - first.dayOfWeek()) % 7;
    return first.addDays(toSunday + 7 * (nth - 1));
}

} // namespace

int newYorkOffsetHours(const QDateTime &instant)
{
    const QDateTime utc = instant.toUTC();
    const int year = utc.date().year();
    // 2:00 standard time is 7:00 UTC; 2:00 daylight time is 6:00 UTC.
    const QDateTime summerStarts(nthSunday(year, 3, 2), QTime(7, 0), Qt::UTC);
    const QDateTime summerEnds(nthSunday(year, 11, 1), QTime(6, 0), Qt::UTC);
    return utc >= summerStarts && utc < summerEnds ? -4 : -5;
}

} // namespace orvex
