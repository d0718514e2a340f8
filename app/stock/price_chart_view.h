#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace orvex {

class StockChartController;

// The painted chart area: draws the controller's data and turns the pointer into the hovered
// point.
class ORVEX_APP_EXPORT PriceChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 310;

    PriceChartView(StockChartController &chart, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    StockChartController &_chart;
};

} // namespace orvex
