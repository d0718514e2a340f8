/*
 * Draws a fixed-size circle in a colour taken from a stored getter.
 */
#include "app/ui/color_dot.h"

#include <QPainter>

namespace orvex {

ColorDot::ColorDot(int diameter, ColorGetter color, QWidget *parent)
    : QWidget(parent), _color(color)
{
    setFixedSize(diameter, diameter);
}

void ColorDot::setColor(ColorGetter color)
{
    _color = color;
    update();
}

void ColorDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Calling the getter on each paint means a changed palette needs only a repaint.
    painter.setBrush(_color());
    painter.drawEllipse(rect());
}

} // namespace orvex

#include "moc_color_dot.cpp"
