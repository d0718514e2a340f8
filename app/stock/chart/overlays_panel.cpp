/*
 * Shows the overlay switches in a drop-down panel on a layer above the window. open() creates the
 * layer, whose constructor puts the column from switchColumn() into a scroll area and then calls
 * place() to position it under the anchor. Each OverlayRow reads its state from the
 * StockChartController when painting and sends toggles back to it, so the controller alone holds
 * the switches. Its changed() signal brings the rows up to date.
 */
#include "app/stock/chart/overlays_panel.h"

#include "app/stock/chart/stock_chart_controller.h"
#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/popover_shadow.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace orvex {

namespace {

constexpr int kPadding = 12;

// The swatch of each switch; volume takes the muted colour of the palette in use.
QColor rowColor(const QString &key)
{
    // The table is built once, but muted() is asked on each call, so a key without an entry
    // follows a palette change.
    static const QHash<QString, QColor> colors {
        {QStringLiteral("chart_show_sp500"), QColor(0x84CC16)},
        {QStringLiteral("chart_show_nasdaq"), QColor(0x818CF8)},
        {QStringLiteral("chart_show_sma_20"), QColor(0x38BDF8)},
        {QStringLiteral("chart_show_sma_50"), QColor(0xFB923C)},
        {QStringLiteral("chart_show_sma_200"), QColor(0x34D399)},
        {QStringLiteral("chart_show_ema"), QColor(0xA78BFA)},
        {QStringLiteral("chart_show_wma"), QColor(0xFACC15)},
        {QStringLiteral("chart_show_bollinger"), QColor(0x94A3B8)},
    };
    return colors.value(key, muted());
}

// One switch: a check box, the series' dot and its label; a click, Space or Enter toggles it.
class OverlayRow : public QWidget {
public:
    OverlayRow(StockChartController &chart, QString key, QString label)
        : _chart(chart), _key(std::move(key)), _label(std::move(label))
    {
        setObjectName(QStringLiteral("chart-overlay-") + _key);
        setFixedHeight(28);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(_label);
        // The row stores no on/off state: changed() makes it repaint, and paintEvent() asks the
        // controller again, so a switch flipped elsewhere shows here as well.
        connect(&chart, &StockChartController::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = _chart.overlayOn(_key);
        // Centred in the row: at the fixed height of 28 the box runs from y = 5 to 23 and the
        // 8-pixel dot below from 10 to 18, both around y = 14.
        const QRectF box(1, (height() - 20) / 2.0 + 1, 18, 18);
        if (on) {
            paintBox(painter, box, accent(), Qt::transparent, 3);
            QPainterPath tick;
            tick.moveTo(box.left() + 4, box.center().y());
            tick.lineTo(box.left() + 7.5, box.center().y() + 3.5);
            tick.lineTo(box.right() - 4, box.top() + 5);
            painter.setPen(QPen(onAccent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            paintBox(painter, box, Qt::transparent, hasFocus() ? accent() : muted(), 3, 2);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(rowColor(_key));
        painter.drawEllipse(QRectF(28, (height() - 8) / 2.0, 8, 8));
        painter.setFont(textFont({12, 400}));
        painter.setPen(ink());
        painter.drawText(
            QRectF(42, 0, width() - 42, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the row cancels the click, so a press can be dragged off without
        // toggling.
        if (rect().contains(event->position().toPoint()))
            _chart.toggleOverlay(_key);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Other keys go to QWidget, which ignores them; that is how Escape on a focused row climbs
        // up to OverlaysPanel::keyPressEvent() and closes the layer.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter)
            _chart.toggleOverlay(_key);
        else
            QWidget::keyPressEvent(event);
    }

private:
    StockChartController &_chart;
    QString _key;
    QString _label;
};

// The panel's face: surface, a line-coloured border and radius 4.
class PanelFace : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBox(painter, rect(), surface(), line(), 4);
    }
};

QWidget *switchColumn(StockChartController &chart)
{
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto category = [&](const QString &title, bool gapBefore) {
        if (gapBefore)
            column->addSpacing(8);
        auto *heading = new StyledText(title, {10, 700, 0.8}, &muted);
        heading->setContentsMargins(0, 4, 0, 4);
        column->addWidget(heading);
    };
    const QList<OverlaySwitch> &switches = overlaySwitches();
    // Headings are placed by position, not by key: switches 0 and 1 fall under BENCHMARKS, 2 under
    // PRICE and those from 3 on under MOVING AVERAGES. Reordering overlaySwitches() or inserting
    // an entry near its start means changing these indexes as well.
    for (qsizetype i = 0; i < switches.size(); ++i) {
        if (i == 0)
            category(QStringLiteral("BENCHMARKS"), false);
        else if (i == 2)
            category(QStringLiteral("PRICE"), true);
        else if (i == 3)
            category(QStringLiteral("MOVING AVERAGES"), true);
        column->addWidget(new OverlayRow(chart, switches[i].key, switches[i].label));
    }
    return content;
}

} // namespace

// The layer deletes itself when closed, so the returned pointer is good only until then; a caller
// that keeps it needs a QPointer. Taking the focus lets Escape work before anything in the panel
// is clicked.
OverlaysPanel *OverlaysPanel::open(QWidget *anchor, StockChartController &chart)
{
    auto *layer = new OverlaysPanel(anchor, chart);
    layer->show();
    layer->raise();
    layer->setFocus();
    return layer;
}

OverlaysPanel::OverlaysPanel(QWidget *anchor, StockChartController &chart)
    : WindowLayer(anchor), _anchor(anchor), _panel(new PanelFace), _content(nullptr)
{
    setObjectName(QStringLiteral("chart-overlays-layer"));
    setAttribute(Qt::WA_DeleteOnClose);
    _panel->setParent(this);
    _panel->setObjectName(QStringLiteral("chart-overlays-menu"));
    addPopoverShadow(_panel);
    auto *frame = new QVBoxLayout(_panel);
    frame->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    _content = switchColumn(chart);
    // The frame layout already takes one pixel for the border, so 11 here gives kPadding, 12, from
    // the panel's edge.
    _content->setContentsMargins(kPadding - 1, kPadding - 1, kPadding - 1, kPadding - 1);
    scroll->setWidget(_content);
    frame->addWidget(scroll);
    // The rows read the chart: the panel goes with it.
    connect(&chart, &QObject::destroyed, this, &QWidget::close);
    place();
}

// Runs at construction and again on each resize, as the anchor may have moved within the window
// and the room below it changed. With the anchor gone there is nothing to hang from, so the layer
// closes.
void OverlaysPanel::place()
{
    QWidget *window = parentWidget();
    if (!_anchor) {
        close();
        return;
    }
    const QPoint corner = _anchor->mapTo(window, QPoint(_anchor->width(), _anchor->height() + 6));
    // The column's height and the border; a short window scrolls the column instead.
    const int natural = _content->sizeHint().height() + 2;
    // Leaves 8 pixels below the panel. In a layer 600 high with the corner at y = 200 the room is
    // 392, so a column of 420 is cut to 392 and scrolls. With the corner at 560 only 32 would
    // remain, and the minimum of 80 applies.
    const int room = std::max(80, height() - corner.y() - 8);
    _panel->setGeometry(
        std::max(0, corner.x() - kWidth), corner.y(), kWidth, std::min(natural, room));
}

void OverlaysPanel::resizeEvent(QResizeEvent *)
{
    place();
}

void OverlaysPanel::mousePressEvent(QMouseEvent *event)
{
    // Presses that the panel's children do not take arrive here too, so the position is checked to
    // keep a click on a heading or on the padding from closing the layer.
    if (!_panel->geometry().contains(event->position().toPoint()))
        close();
}

void OverlaysPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace orvex

#include "moc_overlays_panel.cpp"
