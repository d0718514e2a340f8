/*
 * Turns an intraday chart answer into prices with optional times, and those into drawing
 * coordinates. sparklinePoints takes the vertical range from sparklineRange, places each price
 * with sparklineY and, when times match the values one to one, gets the horizontal position from
 * sessionFraction. Otherwise the points are spaced evenly.
 */
#include "app/models/spark_series.h"

#include "app/models/new_york_time.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvex {

SparkSeries SparkSeries::fromJson(const json::Value &answer)
{
    const json::Object *object = answer.if_object();
    if (!object)
        throw json::JsonTypeError("answer", "object");
    SparkSeries series;
    QList<QDateTime> times;
    // Times are useful only if they pair with values index by index, so a single unreadable one
    // discards the whole list after the loop.
    bool everyTimeRead = true;
    const json::Value *data = json::find(*object, "data");
    if (data && !data->is_array())
        throw json::JsonTypeError("data", "array");
    if (data) {
        for (const json::Value &element : data->get_array()) {
            const json::Object *point = element.if_object();
            if (!point)
                continue;
            // A point without a price is skipped before its timestamp is looked at, so it affects
            // neither list.
            const std::optional<double> price = json::number(*point, "price");
            if (!price)
                continue;
            series.values.append(*price);
            const std::optional<QDateTime> time = parseSparkTime(json::text(*point, "timestamp"));
            if (time)
                times.append(*time);
            else
                everyTimeRead = false;
        }
    }
    // An answer without points ends up here too, with an empty list of times rather than none.
    if (everyTimeRead)
        series.times = std::move(times);
    series.previousClose = json::number(*object, "previousClose");
    return series;
}

std::optional<QDateTime> parseSparkTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The pattern is anchored only at the start, so "2024-03-07T09:30:15-05:00" matches and its
    // offset is dropped.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2}))?)"));
    const QRegularExpressionMatch match = pattern.match(text->trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const auto group = [&match](int index) { return match.captured(index).toInt(); };
    const QDate date(group(1), group(2), group(3));
    const QTime time(group(4), group(5), match.hasCaptured(6) ? group(6) : 0);
    // An impossible date or time (February 30th, 25:00) is no time at all.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The local spec only marks the digits as wall time: sessionFraction takes the hour and minute
    // of a non-UTC time unchanged, whatever the machine's zone.
    return QDateTime(date, time, Qt::LocalTime);
}

double sessionFraction(const QDateTime &time)
{
    const QTime wall = time.timeSpec() == Qt::UTC
        ? time.addSecs(qint64(newYorkOffsetHours(time)) * 3600).time()
        : time.time();
    // Minutes since midnight: the session opens at 570 (9:30) and lasts 390. 12:45 is 765, and
    // (765 - 570) / 390 gives 0.5. Times before the open give 0, times after the close 1.
    const double minutes = wall.hour() * 60 + wall.minute() + wall.second() / 60.0;
    return std::clamp((minutes - 570) / 390, 0.0, 1.0);
}

SparklineRange sparklineRange(const QList<double> &values, double seed)
{
    // Starting from the seed keeps the baseline inside the range even when every price lies on one
    // side of it, and gives an empty list a defined range.
    SparklineRange range {seed, seed};
    for (double value : values) {
        range.lowest = std::min(range.lowest, value);
        range.highest = std::max(range.highest, value);
    }
    return range;
}

double sparklineY(const SparklineRange &range, double price, QSizeF size)
{
    const double span = range.highest - range.lowest;
    // With a range of 90 to 110 and a height of 44, a price of 105 lands at 5 / 20 * 40 + 2 = 12.
    // A flat range divides by 1 instead of 0 and puts its price at 2.
    return (range.highest - price) / (span == 0 ? 1 : span) * (size.height() - 4) + 2;
}

QList<QPointF> sparklinePoints(const QList<double> &values, QSizeF size,
    const std::optional<QList<QDateTime>> &times, double baseline)
{
    QList<QPointF> points;
    if (values.isEmpty())
        return points;
    const SparklineRange range = sparklineRange(values, baseline);
    // Lists of different lengths cannot be paired, so they fall back to even spacing; this also
    // keeps times->at(i) within bounds.
    const bool timed = times && times->size() == values.size();
    const qsizetype count = values.size();
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // A single untimed point stays at 0, since count - 1 would be a zero divisor.
        double x = 0;
        if (timed)
            x = sessionFraction(times->at(i)) * size.width();
        else if (count > 1)
            x = double(i) / double(count - 1) * size.width();
        points.append({x, sparklineY(range, values[i], size)});
    }
    return points;
}

bool sparklineIsUp(const QList<double> &values, std::optional<double> previousClose)
{
    if (values.isEmpty())
        return true;
    // A NaN on either side compares false: down.
    return values.last() >= previousClose.value_or(values.first());
}

} // namespace orvex
