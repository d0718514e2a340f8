#include "app/ui/box_painting.h"

#include "app/ui/palette.h"

#include <QPainterPath>

namespace orvex {

void paintBox(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border,
    qreal radius, qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (border.alpha() > 0 && borderWidth > 0) {
        painter.setBrush(border);
        painter.drawRoundedRect(rect, radius, radius);
        const QRectF inner = rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
        painter.setBrush(fill);
        painter.drawRoundedRect(
            inner, qMax<qreal>(0, radius - borderWidth), qMax<qreal>(0, radius - borderWidth));
    } else {
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, radius, radius);
    }
    painter.restore();
}

void paintCardDecoration(QPainter &painter, const QRectF &rect)
{
    paintBox(painter, rect, surface(), lineStrong(), 4);
}

} // namespace orvex
