/*
 * Paints the valuation card's small widgets and turns mouse positions on the slider into values.
 * The colour getters are called while painting, so a repaint picks up whatever they return then.
 * ScenarioRangeBar leaves the horizontal placing to its RangeBar and only draws. DriverSlider
 * keeps one current value: mouse events set it through valueAt, ask for a repaint and emit a
 * signal, and paintEvent maps it back to a thumb position.
 */
#include "app/stock/scores/orvexval_widgets.h"

#include "app/ui/box_painting.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

constexpr qreal kThumbRadius = 6;

QColor faded(QColor color, qreal opacity)
{
    // Scales the alpha the colour already has, so a translucent colour gets fainter instead of
    // being reset to the given opacity.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace

Swatch::Swatch(QSize size, ColorGetter color, qreal opacity, QWidget *parent)
    : QWidget(parent), _color(color), _opacity(opacity)
{
    setFixedSize(size);
}

void Swatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), faded(_color(), _opacity));
}

ScenarioRangeBar::ScenarioRangeBar(orvexval::RangeBar range, double bear, double bull,
    std::optional<double> base, std::optional<double> price, QWidget *parent)
    : QWidget(parent), _range(range), _bear(bear), _bull(bull), _base(base), _price(price)
{
    setObjectName(QStringLiteral("orvexval-scenario-range"));
    setFixedHeight(20);
    setMinimumWidth(40);
}

void ScenarioRangeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double width = this->width();
    painter.fillRect(QRectF(0, 8, width, 4), line());
    // The band is placed on the widened scale, so it need not fill the track: with low 80, high
    // 150, bear 80 and bull 120, a 140-wide bar has its band from 0 to 80.
    const double left = _range.x(_bear, width);
    painter.fillRect(QRectF(left, 8, _range.x(_bull, width) - left, 4), faded(accent(), 0.35));
    if (_base)
        painter.fillRect(QRectF(_range.tickLeft(*_base, width), 0, 2, height()), accent());
    // Drawn last, so the price tick covers the base tick where they meet.
    if (_price)
        painter.fillRect(QRectF(_range.tickLeft(*_price, width), 0, 2, height()), ink());
}

DriverSlider::DriverSlider(
    double min, double max, std::optional<int> divisions, double value, QWidget *parent)
    : QWidget(parent), _min(min), _max(max), _divisions(divisions), _value(value)
{
    setFixedHeight(20);
    setMinimumWidth(60);
    setCursor(Qt::PointingHandCursor);
}

double DriverSlider::valueAt(double x) const
{
    // The track is inset by the thumb's radius on both sides so the thumb fits at either end. At
    // width 132 the usable part is 120, and x = 66 gives fraction 0.5. The floor of 1 keeps the
    // divisor positive on a very narrow widget.
    const double usable = std::max(1.0, width() - 2 * kThumbRadius);
    double fraction = std::clamp((x - kThumbRadius) / usable, 0.0, 1.0);
    // Snapping works on the fraction, so stops are counted from the minimum: with 20 divisions,
    // 0.52 becomes round(10.4) / 20 = 0.5.
    if (_divisions)
        fraction = std::round(fraction * *_divisions) / *_divisions;
    return _min + fraction * (_max - _min);
}

void DriverSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double usable = width() - 2 * kThumbRadius;
    // An empty range puts the thumb at the left end and avoids dividing by zero.
    const double fraction = _max > _min ? (_value - _min) / (_max - _min) : 0;
    const double x = kThumbRadius + fraction * usable;
    const double middle = height() / 2.0;
    painter.fillRect(QRectF(kThumbRadius, middle - 1, usable, 2), line());
    painter.fillRect(QRectF(kThumbRadius, middle - 1, x - kThumbRadius, 2), accent());
    painter.setPen(Qt::NoPen);
    if (_dragging) {
        painter.setBrush(faded(accent(), 0.15));
        painter.drawEllipse(QPointF(x, middle), 12, 12);
    }
    painter.setBrush(accent());
    painter.drawEllipse(QPointF(x, middle), kThumbRadius, kThumbRadius);
}

void DriverSlider::mousePressEvent(QMouseEvent *event)
{
    _dragging = true;
    // A press already jumps to the pointer and counts as a move, so a plain click emits `moved`
    // and then `released`.
    _value = valueAt(event->position().x());
    update();
    Q_EMIT moved(_value);
}

void DriverSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging)
        return;
    _value = valueAt(event->position().x());
    update();
    Q_EMIT moved(_value);
}

void DriverSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_dragging)
        return;
    _dragging = false;
    // The final position is read again here and reported through `released` alone, so a listener
    // that needs the end value must not rely on the last `moved`.
    _value = valueAt(event->position().x());
    update();
    Q_EMIT released(_value);
}

} // namespace orvex

#include "moc_orvexval_widgets.cpp"
