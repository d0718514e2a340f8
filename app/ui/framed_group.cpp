/*
 * Paints a rounded, antialiased frame, asking for its colours at each paint.
 */
#include "app/ui/framed_group.h"

#include <QPainter>

namespace orvex {

FramedGroup::FramedGroup(ColorGetter fill, qreal radius, QWidget *parent)
    : QWidget(parent), _fill(fill), _radius(radius)
{
}

void FramedGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(line(), 1));
    painter.setBrush(_fill ? QBrush(_fill()) : QBrush(Qt::NoBrush));
    // Moved in by half a pixel, the 1-pixel pen covers whole pixels inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
}

} // namespace orvex

#include "moc_framed_group.cpp"
