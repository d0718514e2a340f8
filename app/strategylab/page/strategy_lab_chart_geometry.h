#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_report.h"
#include "app/ui/palette.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace orvex {

// The equity chart's scales: time from the earliest to the latest day over every series, value
// from the lowest to the highest; a span of nothing counts as one so nothing divides by zero.
struct StrategyLabChartScale {
    qint64 earliestDay = 0;
    qint64 latestDay = 0;
    qint64 daySpan = 1;
    double lowest = 0;
    double highest = 0;
    double valueSpan = 1;
};

// None when no series has a point.
ORVEX_APP_EXPORT std::optional<StrategyLabChartScale> strategyLabChartScale(
    const StrategyLabEquityCurve &curve);
ORVEX_APP_EXPORT QPointF strategyLabChartPoint(
    const StrategyLabChartScale &scale, QDate date, double value, QSizeF size);
// The holdout line's x, when the boundary lies within the time scale (ends included).
ORVEX_APP_EXPORT std::optional<qreal> strategyLabHoldoutX(
    const StrategyLabEquityCurve &curve, const StrategyLabChartScale &scale, qreal width);
// "Range <lowest> to <highest>" over every point of every series, benchmarks included.
ORVEX_APP_EXPORT QString strategyLabCurveRangeText(const StrategyLabEquityCurve &curve);
// The strategy in the accent colour, then amber, grey and red; later series muted.
ORVEX_APP_EXPORT ColorGetter strategyLabSeriesColor(qsizetype index);

struct StrategyLabChartColors {
    QList<QColor> series;
    QColor grid;
    QColor holdout;
};
// The current palette's chart colours.
ORVEX_APP_EXPORT StrategyLabChartColors strategyLabChartColors(qsizetype seriesCount);

// Grid, dashed holdout line and the series lines (the strategy last, on top) in `size`.
ORVEX_APP_EXPORT void paintStrategyLabEquityCurve(QPainter &painter,
    const StrategyLabEquityCurve &curve, const StrategyLabChartColors &colors, QSizeF size);

} // namespace orvex
