/*
 * Draws the shown financial series per period as grouped bars or joined lines, with a hover band
 * and a tooltip. setData replaces the data and discards the cached image; paintEvent rebuilds that
 * image through paintBase when it is stale, then layers hover band, image, hover dots and labels.
 * The mouse handlers go through setHover, which rebuilds the tooltip and asks for a repaint but
 * leaves the image alone. The hover index must stay inside the period list, because painting and
 * the tooltip index with it unchecked.
 */
#include "app/stock/financials/financial_history_chart.h"

#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvex {

QColor VisualizerColors::revenue()
{
    return pick(QColor(0x2563EB), QColor(0x60A5FA));
}
QColor VisualizerColors::bookValue()
{
    return pick(QColor(0x7C3AED), QColor(0xA78BFA));
}

// The order here is the order of bars in a group and of tooltip rows. Each entry carries a pointer
// to a period field and a colour function, so painting loops over the series without naming them,
// and a colour is worked out at each use, not fixed when the list is built.
const QList<VisualizerSeries> &VisualizerSeries::all()
{
    static const QList<VisualizerSeries> series {
        {QStringLiteral("revenue"), QStringLiteral("REVENUE"), QStringLiteral("Revenue"),
            &FinancialPeriod::revenue, &VisualizerColors::revenue},
        {QStringLiteral("net_income"), QStringLiteral("NET INCOME"), QStringLiteral("Net Income"),
            &FinancialPeriod::netIncome, &positive},
        {QStringLiteral("total_debt"), QStringLiteral("TOTAL DEBT"), QStringLiteral("Total Debt"),
            &FinancialPeriod::totalDebt, &negative},
        {QStringLiteral("book_value"), QStringLiteral("BOOK VALUE"), QStringLiteral("Book Value"),
            &FinancialPeriod::equity, &VisualizerColors::bookValue},
    };
    return series;
}

// The margins take 60 + 20 pixels, so a width of 880 with 10 periods gives 800 / 10 = 80 per slot.
// With no periods the divisor is 1 instead of 0.
double VisualizerGeometry::slot() const
{
    return double(width - kLeft - kRight) / std::max(1, count);
}

std::optional<int> VisualizerGeometry::indexAt(double x) const
{
    if (x < kLeft || count == 0)
        return std::nullopt;
    // With 80-pixel slots, x = 225 gives 165 / 80, floored to 2. In the right margin x = 875 gives
    // 10, which the clamp brings back to 9, the last of 10 periods.
    return std::clamp(int(std::floor((x - kLeft) / slot())), 0, count - 1);
}

double VisualizerGeometry::tooltipLeft(int index, double tooltipWidth) const
{
    const double x0 = slotLeft(index);
    const double right = x0 + slot() + 8;
    // At width 880 with 80-pixel slots and a 170-pixel tooltip, index 2 starts at 220 and the
    // tooltip goes to 308. Index 9 starts at 780, where 868 + 170 passes the edge, so it goes to
    // 780 - 170 - 8 = 602, and never further left than 8.
    return right + tooltipWidth > width ? std::max(8.0, x0 - tooltipWidth - 8) : right;
}

namespace {

bool present(std::optional<double> value)
{
    return value && std::isfinite(*value);
}

} // namespace

FinancialHistoryChart::FinancialHistoryChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fin-history-chart"));
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FinancialHistoryChart::setData(
    QList<FinancialPeriod> periods, QString style, QStringList visibleSeries)
{
    _periods = std::move(periods);
    _style = std::move(style);
    _visible = std::move(visibleSeries);
    // A null image makes the next paintEvent redraw the series; its size and brightness would not
    // reveal new data.
    _base = {};
    // A hover past the end of a shorter list must go before placeTooltip indexes the periods with
    // it; one still in range stays.
    if (_hover && *_hover >= _periods.size())
        _hover.reset();
    placeTooltip();
    update();
}

// Follows the order of VisualizerSeries::all(), not of _visible. The pointers stay valid because
// that list is static.
QList<const VisualizerSeries *> FinancialHistoryChart::shownSeries() const
{
    QList<const VisualizerSeries *> shown;
    for (const VisualizerSeries &series : VisualizerSeries::all()) {
        if (_visible.contains(series.key))
            shown.append(&series);
    }
    return shown;
}

std::pair<double, double> FinancialHistoryChart::scale() const
{
    double mx = 0;
    double mn = 0;
    for (const VisualizerSeries *series : shownSeries()) {
        for (const FinancialPeriod &period : _periods) {
            if (const auto value = period.*series->field; present(value)) {
                mx = std::max(mx, *value);
                mn = std::min(mn, *value);
            }
        }
    }
    // Each end gets 15% of headroom: values from -100 to 200 give a floor of -115, a top of 230
    // and a span of 345. When nothing is above zero the top is 100, so an empty chart still has an
    // axis. The minimum span of 1 keeps yOf from dividing by a tiny number.
    const double top = mx == 0 ? 100 : 1.15 * mx;
    const double floor = 1.15 * mn;
    return {floor, std::max(1.0, top - floor)};
}

double FinancialHistoryChart::yOf(double value) const
{
    const auto [floor, span] = scale();
    // 55 is kTop + kBottom. At a height of 410 the floor lands on y = 375 and the top of the scale
    // on 375 - 355 = 20.
    return height() - VisualizerGeometry::kBottom - (value - floor) / span * (height() - 55);
}

void FinancialHistoryChart::paintBase(QPainter &painter) const
{
    const VisualizerGeometry g = geometryNow();
    const double plotW = g.width - 80;
    const QList<const VisualizerSeries *> shown = shownSeries();
    const auto [floor, span] = scale();
    const int k = int(shown.size());

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(textFont({9.5, 400}));
    for (const double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const double value = floor + f * span;
        const double y = std::round(yOf(value));
        painter.fillRect(QRectF(VisualizerGeometry::kLeft, y, plotW, 1),
            pick(QColor(0xF0F0ED), QColor(0x232927)));
        painter.setPen(muted());
        painter.drawText(QRectF(0, y - 8, VisualizerGeometry::kLeft - 6, 16),
            Qt::AlignRight | Qt::AlignVCenter, history::formatCurrency(value));
    }
    const double zero = yOf(0);
    painter.fillRect(QRectF(VisualizerGeometry::kLeft, zero - 0.6, plotW, 1.2), line());

    const double slot = g.slot();
    if (_style == QLatin1String("lines")) {
        for (const VisualizerSeries *series : shown) {
            QPainterPath path;
            QList<QPointF> points;
            for (int i = 0; i < _periods.size(); ++i) {
                // A missing value adds no point, so the line runs straight between its neighbours;
                // a series with a single value shows as a dot.
                if (const auto value = _periods[i].*series->field; present(value))
                    points.append({g.slotLeft(i) + slot / 2, yOf(*value)});
            }
            for (int i = 0; i < points.size(); ++i)
                i == 0 ? path.moveTo(points[i]) : path.lineTo(points[i]);
            painter.setPen(QPen(series->color(), 2.4));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
            painter.setPen(Qt::NoPen);
            painter.setBrush(series->color());
            for (const QPointF &point : points)
                painter.drawEllipse(point, 3, 3);
        }
    } else if (k > 0) {
        // A group fills 58% of its slot, gaps included: an 80-pixel slot with 4 series gives (46.4
        // - 6) / 4 = 10.1 per bar. A single series there would get 46.4 and is held to 36.
        const double barW = std::clamp((0.58 * slot - 2.0 * (k - 1)) / k, 3.0, 36.0);
        const double groupW = k * barW + 2.0 * (k - 1);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < _periods.size(); ++i) {
            double x = g.slotLeft(i) + (slot - groupW) / 2;
            for (const VisualizerSeries *series : shown) {
                if (const auto value = _periods[i].*series->field; present(value)) {
                    const double y = yOf(*value);
                    // A zero or tiny value still gets a one-pixel bar, unlike a missing one.
                    double h = std::max(1.0, std::abs(zero - y));
                    const bool up = *value >= 0;
                    const QRectF bar(x, up ? zero - h : zero, barW, h);
                    QPainterPath path;
                    const double r = std::min({2.0, h, barW / 2});
                    path.addRoundedRect(bar, r, r);
                    // Square the end that sits on the zero line.
                    path.addRect(QRectF(bar.left(), up ? bar.bottom() - r : bar.top(), barW, r));
                    // The rectangle overlaps the rounded one, and the default odd-even rule would
                    // leave the overlap unfilled.
                    path.setFillRule(Qt::WindingFill);
                    painter.setBrush(series->color());
                    painter.drawPath(path);
                }
                // Advances for a missing value too, so a series keeps its place within every
                // group.
                x += barW + 2;
            }
        }
    }
}

void FinancialHistoryChart::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // The image is in device pixels, so a new pixel ratio makes it stale just as a resize does.
    // Brightness is compared because the colours are baked in.
    if (_base.isNull() || _base.size() != size() * ratio
        || _baseBrightness != currentPalette().brightness) {
        _baseBrightness = currentPalette().brightness;
        _base = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        _base.setDevicePixelRatio(ratio);
        // The hover band is painted before the image and has to show through it.
        _base.fill(Qt::transparent);
        QPainter basePainter(&_base);
        paintBase(basePainter);
        ++_basePaints;
    }
    QPainter painter(this);
    if (_hover) {
        const VisualizerGeometry g = geometryNow();
        QColor tint = faintTeal();
        tint.setAlphaF(0.5);
        painter.fillRect(QRectF(g.slotLeft(*_hover), 16, g.slot(), height() - 47), tint);
    }
    painter.drawImage(QPoint(0, 0), _base);
    if (_hover && _style == QLatin1String("lines")) {
        const VisualizerGeometry g = geometryNow();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (const VisualizerSeries *series : shownSeries()) {
            if (const auto value = _periods[*_hover].*series->field; present(value)) {
                painter.setBrush(series->color());
                painter.drawEllipse(QPointF(g.slotLeft(*_hover) + g.slot() / 2, yOf(*value)), 5, 5);
            }
        }
    }
    paintLabels(painter);
}

void FinancialHistoryChart::paintLabels(QPainter &painter) const
{
    const VisualizerGeometry g = geometryNow();
    const qreal size = _periods.size() > 10 ? 8.5 : 10.0;
    const QFont plain = textFont({size, 500});
    const QFont strong = textFont({size, 700});
    for (int i = 0; i < _periods.size(); ++i) {
        const bool hovered = _hover == i;
        painter.setFont(hovered ? strong : plain);
        painter.setPen(hovered ? ink() : muted());
        painter.drawText(
            QRectF(g.slotLeft(i), height() - VisualizerGeometry::kBottom + 8, g.slot(), 16),
            Qt::AlignHCenter | Qt::AlignTop, _periods[i].label);
    }
}

void FinancialHistoryChart::setHover(std::optional<int> index)
{
    if (index == _hover)
        return;
    _hover = index;
    placeTooltip();
    update();
}

// Rebuilds the tooltip from nothing, so it can't fall out of step with the data. _hover must be
// empty or a valid index.
void FinancialHistoryChart::placeTooltip()
{
    delete _tooltip;
    _tooltip = nullptr;
    if (!_hover)
        return;
    const FinancialPeriod &period = _periods[*_hover];
    _tooltip = new QWidget(this);
    _tooltip->setObjectName(QStringLiteral("viz-tooltip"));
    _tooltip->setAttribute(Qt::WA_StyledBackground);
    _tooltip->setStyleSheet(QStringLiteral("#viz-tooltip { background: %1; border: 1px solid %2; "
                                           "border-radius: 4px; }")
                                .arg(surface().name(), line().name()));
    auto *shadow = new QGraphicsDropShadowEffect(_tooltip);
    shadow->setColor(QColor(0, 0, 0, 46));
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(24);
    _tooltip->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(_tooltip);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    column->addWidget(new StyledText(period.label, {11, 700, 0.5}, &ink));
    column->addSpacing(6);
    for (const VisualizerSeries &series : VisualizerSeries::all()) {
        if (!_visible.contains(series.key))
            continue;
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(5);
        auto *dot = new QWidget;
        dot->setFixedSize(6, 6);
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 3px;").arg(series.color().name()));
        row->addWidget(dot);
        row->addWidget(new StyledText(series.label, {10, 400}, &muted), 1);
        row->addWidget(
            new StyledText(history::formatCurrency(period.*series.field), {10, 600}, &ink));
        column->addLayout(row);
    }
    _tooltip->setFixedWidth(kTooltipWidth);
    _tooltip->adjustSize();
    _tooltip->move(int(geometryNow().tooltipLeft(*_hover, kTooltipWidth)), 14);
    // Mouse moves over the tooltip reach the chart below, so the hover keeps following the
    // pointer.
    _tooltip->setAttribute(Qt::WA_TransparentForMouseEvents);
    _tooltip->show();
}

void FinancialHistoryChart::mouseMoveEvent(QMouseEvent *event)
{
    // Left of the plot there is no index, and the last hover stays until the pointer leaves the
    // widget.
    if (const auto index = geometryNow().indexAt(event->position().x()))
        setHover(index);
}

void FinancialHistoryChart::leaveEvent(QEvent *)
{
    setHover(std::nullopt);
}

void FinancialHistoryChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_hover)
        placeTooltip();
}

} // namespace orvex

#include "moc_financial_history_chart.cpp"
