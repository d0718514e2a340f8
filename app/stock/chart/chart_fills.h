#pragma once

#include "app/app_export.h"

#include <QColor>
#include <QList>
#include <QPointF>

class QPainter;

// Price chart shapes that the raster engine draws slowly as strokes or many small shapes, filled
// here the quick way to the same pixels.
namespace orvex::chart {

// A level or upright line from `from` to `to` with square ends, as the rectangle it covers: the
// engine draws a hairline a pixel at a time but a rectangle a row at a time. Thinner than a device
// pixel, it is a pixel thick and fainter, as the engine draws such lines.
ORVEX_APP_EXPORT void paintAxisLine(
    QPainter &painter, QPointF from, QPointF to, QColor color, double width);

// One bar standing on the shared baseline, from `left` to `right` and up to `top`.
struct VolumeBar {
    double left = 0;
    double right = 0;
    double top = 0;
    QColor color;
};

// Translucent bars on `baseline`, looking as antialiased rectangles do. Five years of bars are
// some thousand rectangles narrower than a pixel; the raster engine's cost per rectangle dwarfs
// their few pixels, and under a scale, as on a high density screen, it is tens of times higher.
// So their coverage is summed here in device pixels, into images a strip of columns wide.
ORVEX_APP_EXPORT void paintVolumeBars(
    QPainter &painter, const QList<VolumeBar> &bars, double baseline);

} // namespace orvex::chart
