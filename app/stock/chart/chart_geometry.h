#pragma once

#include "app/app_export.h"
#include "app/models/price_point.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The price chart's geometry as pure functions: axes, ticks, labels, the mapping of points to
// pixels and of the pointer back to a point.
namespace orvex::chart {

struct AxisBounds {
    double min = 0;
    double max = 0;
};

struct XAxisTick {
    QString label;
    int index = 0;
};

// The painted frame of one chart of `width` × `height`.
struct ChartFrame {
    double width = 0;
    double height = 0;

    static constexpr double left = 10;
    static constexpr double top = 14;

    // Right end of the grid lines and of the series.
    double right() const { return width - 64; }
    // Bottom of the price band.
    double bottom() const { return height - 68; }
    double volumeBaseline() const { return bottom() + 40; }
    double timeLabelTop() const { return height - 18; }
    double x(int index, int count) const
    {
        return count < 2 ? left : left + (right() - left) * index / (count - 1);
    }
    double y(double value, const AxisBounds &axis) const
    {
        const double span = axis.max - axis.min;
        return span == 0 ? bottom() : bottom() - (value - axis.min) / span * (bottom() - top);
    }
};

// Texts share a key by their first ten characters (the day).
ORVEX_APP_EXPORT QString dateKey(const QString &date);
// A series date read with its first blank taken as the date/time separator; local, no zone.
ORVEX_APP_EXPORT std::optional<QDateTime> parseChartDate(const QString &date);
// Whole days from `from` to `to` (negative when `to` is earlier).
ORVEX_APP_EXPORT qint64 wholeDaysBetween(const QDateTime &from, const QDateTime &to);

// The padded price axis: 12 % of the span either side, at least 5 % of the value (or 1) for a
// flat series; the lower end never below 0.
ORVEX_APP_EXPORT AxisBounds chartPriceAxisBounds(double low, double high);
// The percent axis of compare mode over every drawn value, zero always inside.
ORVEX_APP_EXPORT AxisBounds chartPercentAxisBounds(
    const QList<double> &main, const QList<QList<std::optional<double>>> &others);
ORVEX_APP_EXPORT QList<XAxisTick> chartXAxisTicks(const QStringList &dates, bool intraday);
// The five grid values from min to max.
ORVEX_APP_EXPORT QList<double> gridValues(const AxisBounds &axis);
ORVEX_APP_EXPORT QString priceGridLabel(double value);
ORVEX_APP_EXPORT QString percentGridLabel(double value);

// Percent change of each point from the first.
ORVEX_APP_EXPORT QList<double> percentFromFirst(const QList<PricePoint> &prices);
// A benchmark or comparison as one percent value per main point, from its own base on the main
// series' first day (else its first later point, else its first point); empty when it has no
// usable base.
ORVEX_APP_EXPORT QList<std::optional<double>> alignSeries(
    const QList<PricePoint> &main, const QList<PricePoint> &series);

// Volume bar width for `count` points over a plotted span.
ORVEX_APP_EXPORT double volumeBarWidth(double span, int count);
// The point under the pointer. The divisor is width − 70, a little wider than the painted span
// of width − 74; the hover has always mapped this way and is kept.
ORVEX_APP_EXPORT int hoverIndexAt(double x, double width, int count);

} // namespace orvex::chart
