/*
 * Paints the price chart from the controller's state and reports the pointer back to it. A mouse
 * move sets the controller's hover index, its signal asks for a repaint, and the paint reads the
 * data afresh. The view itself holds no chart data.
 */
#include "app/stock/price_chart_view.h"

#include "app/models/number_format.h"
#include "app/stock/chart_geometry.h"
#include "app/stock/price_painter.h"
#include "app/stock/stock_chart_controller.h"
#include "app/stock/stock_chart_view.h"
#include "app/ui/palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvex {

PriceChartView::PriceChartView(StockChartController &chart, QWidget *parent)
    : QWidget(parent), _chart(chart)
{
    setObjectName(QStringLiteral("stock-chart-canvas"));
    setFixedHeight(kHeight);
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // work.
    setMouseTracking(true);
    connect(&chart, &StockChartController::hoverChanged, this, qOverload<>(&QWidget::update));
    connect(&chart, &StockChartController::changed, this, [this] {
        const auto &prices = _chart.prices();
        // The text names a first and a last date, so it needs two points.
        if (prices.size() >= 2)
            setAccessibleName(QStringLiteral("%1 price history. %2 points from %3 to %4.")
                                  .arg(_chart.symbol())
                                  .arg(prices.size())
                                  .arg(prices.first().date(), prices.last().date()));
        update();
    });
}

void PriceChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const chart::Headline headline
        = chart::headlineChange(_chart.range(), _chart.prices(), _chart.previousClose());
    // A missing change counts as a rise, as does zero: 0.0 is drawn in the positive colour, -0.4
    // in the negative.
    const QColor lineColor = !headline.change || *headline.change >= 0 ? positive() : negative();
    chart::paintPriceChart(painter, size(), _chart.paintData(lineColor));
}

void PriceChartView::mouseMoveEvent(QMouseEvent *event)
{
    const int count = int(_chart.prices().size());
    // With no prices there is no index to hover.
    if (count == 0)
        return;
    _chart.setHoverIndex(chart::hoverIndexAt(event->position().x(), width(), count));
}

void PriceChartView::leaveEvent(QEvent *)
{
    _chart.setHoverIndex(std::nullopt);
}

} // namespace orvex
