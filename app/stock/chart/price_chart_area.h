#pragma once

#include "app/app_export.h"
#include "app/stock/chart/price_painter.h"
#include "app/ui/palette.h"

#include <QImage>
#include <QWidget>

namespace orvex {

class StockChartController;

// The painted chart area: draws the controller's data and turns the pointer into the hovered
// point. The chart without its hover marker is kept as an image until the data, the size, the
// line colour or the palette change, so a pointer move redraws only the marker.
class ORVEX_APP_EXPORT PriceChartArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 310;

    PriceChartArea(StockChartController &chart, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The kept image, redrawn when stale.
    const QImage &base(const QColor &lineColor);

    StockChartController &_chart;
    QImage _base;
    chart::HoverMarks _marks;
    bool _baseStale = true;
    QColor _baseLineColor;
    Brightness _baseBrightness = Brightness::light;
};

} // namespace orvex
