/*
 * Tries minutes, hours and days in turn, each cut down to whole units, and falls back to a
 * calendar date from seven days on.
 */
#include "app/shared/relative_news_time.h"

#include <array>

namespace orvex {

QString relativeNewsTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time)
        return {};
    const qint64 elapsedMs = time->msecsTo(now);
    const qint64 minutes = elapsedMs / 60'000;
    // A time later than now gives a negative or zero count and lands here too.
    if (minutes < 1)
        return QStringLiteral("just now");
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(minutes);
    // Cut, not rounded: 119 minutes read as "1h ago".
    const qint64 hours = elapsedMs / 3'600'000;
    if (hours < 24)
        return QStringLiteral("%1h ago").arg(hours);
    const qint64 days = elapsedMs / 86'400'000;
    if (days < 7)
        return QStringLiteral("%1d ago").arg(days);

    // Fixed English names, so the label does not change with the system's locale.
    static constexpr std::array<const char *, 12> months {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = time->toLocalTime().date();
    const QString label
        = QStringLiteral("%1 %2").arg(QLatin1String(months.at(day.month() - 1))).arg(day.day());
    if (day.year() == now.toLocalTime().date().year())
        return label;
    return QStringLiteral("%1, %2").arg(label).arg(day.year());
}

} // namespace orvex
