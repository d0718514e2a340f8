#pragma once

#include "app/app_export.h"
#include "app/ui/window_layer.h"

#include <QPointer>

namespace orvex {

class StockChartController;

// The chart's Overlays drop-down: a layer over the whole window holding a 250-pixel panel of
// switch rows whose top-right corner sits 6 pixels below the anchor's bottom-right corner. A
// click anywhere outside the panel, or Escape, closes it; rows toggle the chart's switches and
// follow them while it is open.
class ORVEX_APP_EXPORT OverlaysPanel : public WindowLayer {
    Q_OBJECT
public:
    static constexpr int kWidth = 250;

    static OverlaysPanel *open(QWidget *anchor, StockChartController &chart);
    QWidget *panel() const { return _panel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    OverlaysPanel(QWidget *anchor, StockChartController &chart);
    void place();

    QPointer<QWidget> _anchor;
    QWidget *_panel;
    QWidget *_content;
};

} // namespace orvex
