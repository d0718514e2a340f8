/*
 * Maps equity curves to plot coordinates and paints them. strategyLabChartScale() finds one range
 * of days and values over all series, and the points and the holdout line are placed on it, so
 * they line up. The painter and the range text each work the scale out afresh from the curve, so
 * nothing is kept between calls. A curve without points has no scale: nothing is painted and the
 * range text is empty.
 */
#include "app/strategylab/page/strategy_lab_chart_geometry.h"

#include "app/strategylab/strategy_lab_fields.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace orvex {

std::optional<StrategyLabChartScale> strategyLabChartScale(const StrategyLabEquityCurve &curve)
{
    std::optional<qint64> earliest;
    qint64 latest = 0;
    double lowest = 0;
    double highest = 0;
    for (const StrategyLabEquitySeries &series : curve.series) {
        if (series.points.isEmpty())
            continue;
        // Points are sorted by date: the ends of each series bound its days.
        const qint64 first = series.points.constFirst().first.toJulianDay();
        const qint64 last = series.points.constLast().first.toJulianDay();
        // An empty `earliest` also marks that no point has been seen. Lowest and highest start
        // from the first real value, not from 0, so a curve between 100 and 120 uses the full
        // height.
        if (!earliest) {
            earliest = first;
            latest = last;
            lowest = highest = series.points.constFirst().second;
        }
        earliest = std::min(*earliest, first);
        latest = std::max(latest, last);
        for (const auto &point : series.points) {
            lowest = std::min(lowest, point.second);
            highest = std::max(highest, point.second);
        }
    }
    if (!earliest)
        return std::nullopt;
    const qint64 daySpan = latest - *earliest;
    const double valueSpan = highest - lowest;
    return StrategyLabChartScale {*earliest, latest, daySpan == 0 ? 1 : daySpan, lowest, highest,
        valueSpan == 0 ? 1.0 : valueSpan};
}

// Qt's y grows downwards, so the value is flipped: on a scale of 100 to 200 and a height of 50,
// 150 lands at y 25 and 200 at y 0. With a single day x is 0, and a flat curve lies on the bottom
// edge.
QPointF strategyLabChartPoint(
    const StrategyLabChartScale &scale, QDate date, double value, QSizeF size)
{
    const double x = double(date.toJulianDay() - scale.earliestDay) / double(scale.daySpan);
    const double y = (value - scale.lowest) / scale.valueSpan;
    return {x * size.width(), size.height() - y * size.height()};
}

std::optional<qreal> strategyLabHoldoutX(
    const StrategyLabEquityCurve &curve, const StrategyLabChartScale &scale, qreal width)
{
    if (!curve.holdoutStart)
        return std::nullopt;
    const qint64 day = curve.holdoutStart->toJulianDay();
    if (day < scale.earliestDay || day > scale.latestDay)
        return std::nullopt;
    return double(day - scale.earliestDay) / double(scale.daySpan) * width;
}

QString strategyLabCurveRangeText(const StrategyLabEquityCurve &curve)
{
    const std::optional<StrategyLabChartScale> scale = strategyLabChartScale(curve);
    if (!scale)
        return {};
    return QStringLiteral("Range %1 to %2")
        .arg(strategyLabDollars(scale->lowest), strategyLabDollars(scale->highest));
}

ColorGetter strategyLabSeriesColor(qsizetype index)
{
    static constexpr ColorGetter kColors[] = {&accent, &warningAmber, &neutralGrey, &negative};
    // The cast keeps the comparison signed, so a negative index fails the first test and falls to
    // muted, as index 4 does.
    return index >= 0 && index < qsizetype(std::size(kColors)) ? kColors[index] : &muted;
}

StrategyLabChartColors strategyLabChartColors(qsizetype seriesCount)
{
    StrategyLabChartColors colors {{}, line(), muted()};
    // The getters are called here, which fixes the colours; after a palette change the set has to
    // be built again.
    for (qsizetype index = 0; index < seriesCount; ++index)
        colors.series.append(strategyLabSeriesColor(index)());
    return colors;
}

void paintStrategyLabEquityCurve(QPainter &painter, const StrategyLabEquityCurve &curve,
    const StrategyLabChartColors &colors, QSizeF size)
{
    const std::optional<StrategyLabChartScale> scale = strategyLabChartScale(curve);
    if (!scale || size.width() <= 0 || size.height() <= 0)
        return;
    const qreal width = size.width();
    const qreal height = size.height();
    painter.save();
    painter.setPen(QPen(colors.grid, 1));
    // Five lines, both edges included: a height of 100 gives 0, 25, 50, 75 and 100.
    for (int i = 0; i <= 4; ++i) {
        const qreal y = i * height / 4;
        painter.drawLine(QPointF(0, y), QPointF(width, y));
    }
    if (const std::optional<qreal> x = strategyLabHoldoutX(curve, *scale, width)) {
        painter.setPen(QPen(colors.holdout, 1));
        // Dashes of 4 with gaps of 4: a height of 20 gives 0 to 4, 8 to 12 and 16 to 20.
        for (qreal y = 0; y < height; y += 8)
            painter.drawLine(QPointF(*x, y), QPointF(*x, y + 4));
    }
    // Switched on after the grid and holdout lines, for the slanted curves; restore() puts the
    // caller's hints and pen back.
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF line;
    // Counts down so that series 0 is painted last and lies on top. The index must stay signed, as
    // the loop ends at -1.
    for (qsizetype index = curve.series.size() - 1; index >= 0; --index) {
        const StrategyLabEquitySeries &series = curve.series[index];
        if (series.points.isEmpty())
            continue;
        line.clear();
        line.reserve(series.points.size());
        for (const auto &[date, value] : series.points)
            line.append(strategyLabChartPoint(*scale, date, value, size));
        // A colour list shorter than the series list is allowed; the rest take the holdout colour.
        const QColor color = index < colors.series.size() ? colors.series[index] : colors.holdout;
        QPen pen(color, index == 0 ? 2.0 : 1.25);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(line);
    }
    painter.restore();
}

} // namespace orvex
