#include "app/ui/range_track_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvex {

RangeTrackGeometry rangeTrackGeometry(QSizeF box, double position)
{
    const double p = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
    const qreal w = box.width();
    const qreal c = box.height() / 2;
    RangeTrackGeometry geometry;
    geometry.track = QRectF(QPointF(0, c - 1.5), QPointF(w, c + 1.5));
    if (w * p > 0)
        geometry.filled = QRectF(QPointF(0, c - 1.5), QPointF(w * p, c + 1.5));
    geometry.marker = QPointF((w - 7) * p + 3.5, c);
    return geometry;
}

} // namespace orvex
