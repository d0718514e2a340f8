#pragma once

#include "app/app_export.h"

#include <QColor>
#include <QList>

class QPainter;

namespace orvex::chart {

// One bar standing on the shared baseline, from `left` to `right` and up to `top`.
struct VolumeBar {
    double left = 0;
    double right = 0;
    double top = 0;
    QColor color;
};

// Translucent bars on `baseline`, looking as antialiased rectangles do. Five years of bars fill
// some thousand rectangles narrower than a pixel, and the raster engine's cost per rectangle
// dwarfs their few pixels; so their coverage is summed here into one image in device pixels,
// which is then drawn once.
ORVEX_APP_EXPORT void paintVolumeBars(
    QPainter &painter, const QList<VolumeBar> &bars, double baseline);

} // namespace orvex::chart
