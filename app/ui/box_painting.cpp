#include "app/ui/box_painting.h"

#include "app/ui/palette.h"

#include <QPainterPath>

namespace orvex {

void paintBox(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border,
    qreal radius, qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool framed = border.alpha() > 0 && borderWidth > 0;
    QPainterPath outer;
    outer.addRoundedRect(rect, radius, radius);
    if (framed) {
        // Only a framed box needs the inner outline: chips repaint by the dozen on each poll.
        QPainterPath inner;
        const qreal innerRadius = qMax<qreal>(0, radius - borderWidth);
        inner.addRoundedRect(rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth),
            innerRadius, innerRadius);
        // The hairline is the ring between the two outlines, so a translucent fill never shows
        // it. Both outlines in one odd-even path make the ring without a costly path subtraction.
        painter.fillPath(inner, fill);
        outer.addPath(inner);
        painter.fillPath(outer, border);
    } else {
        painter.fillPath(outer, fill);
    }
    painter.restore();
}

void paintCardDecoration(QPainter &painter, const QRectF &rect)
{
    paintBox(painter, rect, surface(), lineStrong(), 4);
}

} // namespace orvex
