/*
 * Turns a box and a position into the places of a range bar's parts, then paints them from back to
 * front. Painting takes its places from the geometry function, so both follow the same clamping.
 */
#include "app/ui/range_track_geometry.h"

#include "app/ui/palette.h"

#include <algorithm>
#include <cmath>

namespace orvex {

RangeTrackGeometry rangeTrackGeometry(QSizeF box, double position)
{
    // NaN would pass through clamp, so it becomes 0; so do both infinities, even the positive one.
    const double p = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
    const qreal w = box.width();
    const qreal c = box.height() / 2;
    RangeTrackGeometry geometry;
    geometry.track = QRectF(QPointF(0, c - 1.5), QPointF(w, c + 1.5));
    if (w * p > 0)
        geometry.filled = QRectF(QPointF(0, c - 1.5), QPointF(w * p, c + 1.5));
    // The centre travels the width less the marker's 7 px diameter, keeping it inside the ends: in
    // a 100 px box it goes from 3.5 to 96.5.
    geometry.marker = QPointF((w - 7) * p + 3.5, c);
    return geometry;
}

void paintRangeTrack(QPainter &painter, QSizeF box, double position)
{
    const RangeTrackGeometry geometry = rangeTrackGeometry(box, position);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rangeTrack());
    painter.drawRoundedRect(geometry.track, 2, 2);
    painter.setBrush(accent());
    if (!geometry.filled.isEmpty())
        painter.drawRoundedRect(geometry.filled, 2, 2);
    const qreal r = RangeTrackGeometry::markerRadius;
    // A faint disc, slightly larger and lower than the marker, is its shadow and must be painted
    // first.
    painter.setBrush(QColor(0, 0, 0, 38));
    painter.drawEllipse(geometry.marker + QPointF(0, 0.5), r + 0.5, r + 0.5);
    painter.setBrush(surface());
    painter.drawEllipse(geometry.marker, r, r);
    painter.setBrush(accent());
    painter.drawEllipse(
        geometry.marker, RangeTrackGeometry::markerDotRadius, RangeTrackGeometry::markerDotRadius);
    painter.restore();
}

} // namespace orvex
