/*
 * Paints the price chart and reports which point the pointer is over. The controller holds the
 * data and the hover index: mouse events write the index, its hoverChanged() signal brings a
 * repaint, and paintEvent() puts the marker over the kept image. base() refreshes that image and
 * _marks together, so marker positions match the drawn lines.
 */
#include "app/stock/chart/price_chart_area.h"

#include "app/models/number_format.h"
#include "app/stock/chart/chart_geometry.h"
#include "app/stock/chart/price_painter.h"
#include "app/stock/chart/stock_chart_controller.h"
#include "app/stock/chart/stock_chart_view.h"
#include "app/ui/palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvex {

PriceChartArea::PriceChartArea(StockChartController &chart, QWidget *parent)
    : QWidget(parent), _chart(chart)
{
    setObjectName(QStringLiteral("stock-chart-canvas"));
    setFixedHeight(kHeight);
    // Without tracking, move events would come only while a button is held.
    setMouseTracking(true);
    connect(&chart, &StockChartController::hoverChanged, this, qOverload<>(&QWidget::update));
    connect(&chart, &StockChartController::changed, this, [this] {
        const auto &prices = _chart.prices();
        if (prices.size() >= 2)
            setAccessibleName(QStringLiteral("%1 price history. %2 points from %3 to %4.")
                                  .arg(_chart.symbol())
                                  .arg(prices.size())
                                  .arg(prices.first().date(), prices.last().date()));
        // Only changed() marks the image stale; hoverChanged() above just repaints, which keeps
        // pointer moves cheap.
        _baseStale = true;
        update();
    });
}

void PriceChartArea::paintEvent(QPaintEvent *)
{
    const chart::Headline headline
        = chart::headlineChange(_chart.range(), _chart.prices(), _chart.previousClose());
    const QColor lineColor = !headline.change || *headline.change >= 0 ? positive() : negative();
    QPainter painter(this);
    // base() has to come before the marker, since it may replace _marks.
    painter.drawImage(QPointF(0, 0), base(lineColor));
    chart::paintHoverMarker(painter, _marks, _chart.hoverIndex());
}

const QImage &PriceChartArea::base(const QColor &lineColor)
{
    // The image is sized in device pixels but painted in logical ones: 600 × 310 at a ratio of 1.5
    // gives 900 × 465. Moving to a screen with another ratio therefore redraws it.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const Brightness brightness = currentPalette().brightness;
    if (!_baseStale && _base.size() == pixels && _base.devicePixelRatio() == ratio
        && _baseLineColor == lineColor && _baseBrightness == brightness)
        return _base;
    _base = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _base.setDevicePixelRatio(ratio);
    _base.fill(Qt::transparent);
    QPainter painter(&_base);
    _marks = chart::paintPriceChartBase(painter, size(), _chart.paintData(lineColor));
    _baseStale = false;
    _baseLineColor = lineColor;
    _baseBrightness = brightness;
    return _base;
}

void PriceChartArea::mouseMoveEvent(QMouseEvent *event)
{
    const int count = int(_chart.prices().size());
    if (count == 0)
        return;
    _chart.setHoverIndex(chart::hoverIndexAt(event->position().x(), width(), count));
}

void PriceChartArea::leaveEvent(QEvent *)
{
    _chart.setHoverIndex(std::nullopt);
}

} // namespace orvex

#include "moc_price_chart_area.cpp"
