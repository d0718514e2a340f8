#pragma once

#include "app/app_export.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace orvex {

// Where a range bar's parts go in a box, for a position clamped to 0 … 1.
struct RangeTrackGeometry {
    QRectF track;
    QRectF filled; // empty when nothing is filled
    QPointF marker;
    static constexpr qreal markerRadius = 3.5;
    static constexpr qreal markerDotRadius = 2.5;
};

ORVEX_APP_EXPORT RangeTrackGeometry rangeTrackGeometry(QSizeF box, double position);
// The track, its filled part and the marker, in the palette's colours.
ORVEX_APP_EXPORT void paintRangeTrack(QPainter &painter, QSizeF box, double position);

} // namespace orvex
