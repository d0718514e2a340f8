#pragma once

#include "app/app_export.h"
#include "app/models/chart_overlays.h"
#include "app/models/price_point.h"
#include "app/models/technical_indicators.h"
#include "app/stock/chart/chart_geometry.h"

#include <QColor>
#include <QList>
#include <QSizeF>

#include <optional>

class QPainter;

namespace orvex::chart {

using NamedSeries = QList<std::pair<QString, QList<PricePoint>>>;

// Everything one paint of the price chart draws from.
struct PriceChartData {
    QList<PricePoint> prices;
    bool isIntraday = false;
    bool isCompareMode = false;
    std::optional<double> previousClose;
    // Absent unless their switch is on.
    std::optional<QList<PricePoint>> sp500;
    std::optional<QList<PricePoint>> nasdaq;
    // Comparison series in insertion order.
    NamedSeries compare;
    TechnicalIndicatorsData indicators;
    // Volume, averages and band; the benchmarks are drawn when their series above are present.
    ChartOverlayPrefs overlays;
    std::optional<int> hoverIndex;
    QColor lineColor;
};

// Fixed series colours.
ORVEX_APP_EXPORT QColor sp500Color();
ORVEX_APP_EXPORT QColor nasdaqColor();
ORVEX_APP_EXPORT QColor compareColor(int position);

// The price mode's axis: prices, the previous close and, on daily ranges, the band and the
// simple averages that are shown.
ORVEX_APP_EXPORT AxisBounds priceAxisBounds(const PriceChartData &data);
ORVEX_APP_EXPORT QList<XAxisTick> xAxisTicks(const PriceChartData &data);

// The hover marker of one painted chart: the rule's frame and, per series in drawing order, the
// dot's colour and its y at each point (none where the series has no value there).
struct HoverMarks {
    struct Series {
        QColor color;
        QList<std::optional<double>> y;
    };
    ChartFrame frame;
    int count = 0;
    QList<Series> series;
};

// Draws the chart into `size`; nothing with fewer than two prices.
ORVEX_APP_EXPORT void paintPriceChart(QPainter &painter, QSizeF size, const PriceChartData &data);
// The same without the hover marker, which comes last and so can be drawn over a kept copy of
// the rest while only the pointer moves.
ORVEX_APP_EXPORT HoverMarks paintPriceChartBase(
    QPainter &painter, QSizeF size, const PriceChartData &data);
ORVEX_APP_EXPORT void paintHoverMarker(
    QPainter &painter, const HoverMarks &marks, std::optional<int> index);

} // namespace orvex::chart
