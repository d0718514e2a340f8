#pragma once

#include "app/app_export.h"
#include "app/models/price_point.h"
#include "app/models/technical_indicators.h"
#include "app/stock/chart_geometry.h"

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
    bool showVolume = true;
    bool showSma20 = false;
    bool showSma50 = false;
    bool showSma200 = false;
    bool showEma = false;
    bool showWma = false;
    bool showBollinger = false;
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

// Draws the chart into `size`; nothing with fewer than two prices.
ORVEX_APP_EXPORT void paintPriceChart(QPainter &painter, QSizeF size, const PriceChartData &data);

} // namespace orvex::chart
