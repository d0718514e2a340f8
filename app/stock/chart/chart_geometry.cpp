/*
 * Turns price series into what a chart needs to draw: axis bounds, date ticks, grid labels,
 * percent series and the point under the pointer. The functions depend on their arguments alone,
 * so they can be called in any order. For a comparison, the lists from percentFromFirst and
 * alignSeries fit chartPercentAxisBounds, whose bounds gridValues then divides for the labels.
 * Dates stay text throughout, and chartXAxisTicks parses them only to choose and write its labels.
 */
#include "app/stock/chart/chart_geometry.h"

#include "app/models/decimal_text.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace orvex::chart {

namespace {

constexpr const char *kMonths[]
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString month(const QDate &date)
{
    return QString::fromLatin1(kMonths[date.month() - 1]);
}

QString clockLabel(const QTime &time)
{
    // Hours 0 and 12 both leave remainder 0 and must read 12, so 00:05 becomes 12:05 AM and 13:05
    // becomes 1:05 PM.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
}

QString tickLabel(const QString &date, bool intraday, bool edge, bool longSpan)
{
    const std::optional<QDateTime> parsed = parseChartDate(date);
    if (!parsed)
        return date;
    if (intraday)
        return clockLabel(parsed->time());
    const QDate day = parsed->date();
    if (edge)
        return QStringLiteral("%1 %2, %3").arg(month(day)).arg(day.day()).arg(day.year());
    // Inner ticks leave out one part of the date: the day on a long span, where the year tells
    // more, else the year, which the edge ticks already show.
    return longSpan ? QStringLiteral("%1 %2").arg(month(day)).arg(day.year())
                    : QStringLiteral("%1 %2").arg(month(day)).arg(day.day());
}

} // namespace

QString dateKey(const QString &date)
{
    return date.left(10);
}

std::optional<QDateTime> parseChartDate(const QString &date)
{
    QString text = date;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // The ISO parser wants a T between date and time, so "2024-03-05 09:30:00" is rewritten first;
    // a bare date has no blank and passes as it is.
    if (blank >= 0)
        text[blank] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Dates are read as written: no zone, so day counts are not bent by summer time.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeSpec(Qt::UTC);
    return parsed;
}

qint64 wholeDaysBetween(const QDateTime &from, const QDateTime &to)
{
    const qint64 ms = from.msecsTo(to);
    constexpr qint64 day = 24LL * 60 * 60 * 1000;
    // Part days are dropped towards zero in both directions: 47 hours make 1 day and −47 hours
    // make −1.
    return ms >= 0 ? ms / day : -((-ms) / day);
}

AxisBounds chartPriceAxisBounds(double low, double high)
{
    const double span = high - low;
    // Prices from 100 to 150 get a padding of 6 and an axis from 94 to 156. A flat series at 40
    // gets 2, and one at 10 gets the least padding, 1, so the axis never collapses to a single
    // value.
    const double padding
        = std::abs(span) < 0.001 ? std::max(std::abs(high) * 0.05, 1.0) : span * 0.12;
    return {std::max(0.0, low - padding), high + padding};
}

AxisBounds chartPercentAxisBounds(
    const QList<double> &main, const QList<QList<std::optional<double>>> &others)
{
    // Starting both ends at 0 rather than at the first value is what keeps the zero line on the
    // axis, and it also covers empty input. Values from 2 to 10 give a span of 10 and an axis from
    // −1.5 to 11.5.
    double min = 0;
    double max = 0;
    for (double value : main) {
        min = std::min(min, value);
        max = std::max(max, value);
    }
    for (const auto &series : others) {
        for (const auto &value : series) {
            // Days a series has no price for are empty and must not count as 0.
            if (value) {
                min = std::min(min, *value);
                max = std::max(max, *value);
            }
        }
    }
    const double span = max - min;
    const double padding = std::abs(span) < 0.1 ? 5.0 : span * 0.15;
    return {min - padding, max + padding};
}

QList<XAxisTick> chartXAxisTicks(const QStringList &dates, bool intraday)
{
    const int n = int(dates.size());
    if (n == 0)
        return {};
    // A lone point is handled apart because the spacing below divides by the number of ticks less
    // one.
    if (n == 1)
        return {{dates.first(), 0}};
    const auto first = parseChartDate(dates.first());
    const auto last = parseChartDate(dates.last());
    const bool longSpan = first && last && wholeDaysBetween(*first, *last) >= 600;
    // Up to seven points each get a tick; from eight on there are four, spread evenly by position
    // in the list. Ten points give the indices 0, 3, 6 and 9, so the first and last are always
    // among them.
    const int count = n < 8 ? n : 4;
    QList<XAxisTick> ticks;
    ticks.reserve(count);
    for (int k = 0; k < count; ++k) {
        const int index = int(std::lround(double(n - 1) * k / (count - 1)));
        const bool edge = k == 0 || k == count - 1;
        ticks.append({tickLabel(dates[index], intraday, edge, longSpan), index});
    }
    return ticks;
}

QList<double> gridValues(const AxisBounds &axis)
{
    QList<double> values;
    for (int i = 0; i <= 4; ++i)
        values.append(axis.min + i * (axis.max - axis.min) / 4);
    return values;
}

QString priceGridLabel(double value)
{
    // Large prices drop their decimals: 999.5 asks for two and 1000 for none.
    return fixedDecimal(value, value >= 1000 ? 0 : 2);
}

QString percentGridLabel(double value)
{
    // Only the plus has to be added, and zero gets one too; a negative number brings its own sign.
    return (value >= 0 ? QStringLiteral("+") : QString()) + fixedDecimal(value, 1)
        + QStringLiteral("%");
}

QList<double> percentFromFirst(const QList<PricePoint> &prices)
{
    QList<double> values;
    if (prices.isEmpty())
        return values;
    const double base = prices.first().price();
    values.reserve(prices.size());
    // Prices of 50, 55 and 45 become 0, 10 and −10.
    for (const PricePoint &point : prices)
        values.append((point.price() - base) / base * 100);
    return values;
}

QList<std::optional<double>> alignSeries(
    const QList<PricePoint> &main, const QList<PricePoint> &series)
{
    if (series.isEmpty() || main.isEmpty())
        return {};
    // Keys are views of the dates in place: a copy of each would cost more than the lookups.
    const auto day = [](const PricePoint &point) { return QStringView(point.date()).left(10); };
    QHash<QStringView, double> byDate;
    byDate.reserve(series.size());
    // When several points share a day, the last one inserted replaces the others and stands for
    // that day.
    for (const PricePoint &point : series)
        byDate.insert(day(point), point.price());
    const QStringView firstKey = day(main.first());
    double base = series.first().price();
    if (const auto found = byDate.constFind(firstKey); found != byDate.cend()) {
        base = *found;
    } else {
        // Compares dates as text, which follows the calendar for year-first dates. It takes the
        // first match in list order, so the series has to run from oldest to newest for that to be
        // the nearest later day.
        const auto later = std::find_if(series.cbegin(), series.cend(),
            [&](const PricePoint &point) { return point.date() >= firstKey; });
        if (later != series.cend())
            base = later->price();
    }
    // The base divides every value below, so a zero or negative one leaves nothing to show.
    if (base <= 0)
        return {};
    QList<std::optional<double>> aligned;
    aligned.reserve(main.size());
    for (const PricePoint &point : main) {
        const auto found = byDate.constFind(day(point));
        // A main day without a match keeps an empty place, so index i means the same point in both
        // lists. With a base of 200, a price of 210 becomes 5.
        aligned.append(found == byDate.cend()
                ? std::nullopt
                : std::optional<double>((*found - base) / base * 100));
    }
    return aligned;
}

double volumeBarWidth(double span, int count)
{
    if (count <= 0)
        return 0.8;
    // A bar takes 65 % of its slot within fixed limits: 100 bars over 520 give 3.38, 20 bars are
    // held at 5 and 1250 at 0.8.
    return std::clamp(span / count * 0.65, 0.8, 5.0);
}

int hoverIndexAt(double x, double width, int count)
{
    // An empty chart also answers 0, so the caller has to check for points before using the index.
    if (count <= 0)
        return 0;
    const double divisor = width - 70;
    const double ratio = divisor == 0 ? 0 : (x - 10) / divisor;
    const long index = std::lround(ratio * (count - 1));
    // A pointer beside the plot lands on the nearest end. At width 470 with five points, x = 110
    // gives a ratio of 0.25 and index 1, while x = 0 rounds or clamps to 0.
    return int(std::clamp<long>(index, 0, count - 1));
}

} // namespace orvex::chart
