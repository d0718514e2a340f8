#pragma once

#include "app/app_export.h"

#include <QColor>
#include <QList>
#include <QPolygonF>

#include <functional>
#include <memory>

class QPainter;

// The chart's wide opaque series lines, the bulk of a full repaint.
namespace orvex::chart {

// One line through `points`, its own first and last ends drawn with `cap`.
struct ChartLine {
    QPolygonF points;
    QColor color;
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
};

struct LineStrips;

// Lines still being drawn on worker threads. Until finish() the caller may paint, on the same
// painter, only pixels the lines cannot reach.
class ORVEX_APP_EXPORT LinesInFlight {
public:
    LinesInFlight() = default;
    explicit LinesInFlight(std::shared_ptr<LineStrips> strips);
    LinesInFlight(LinesInFlight &&) = default;
    LinesInFlight &operator=(LinesInFlight &&) = delete;
    ~LinesInFlight();

    // Draws the strips no worker has taken yet on the calling thread, then waits for the rest.
    void finish();

private:
    std::shared_ptr<LineStrips> _strips;
};

// Draws `lines` in order, each as its separate segments with square ends: the raster engine fills a
// lone segment directly, where a wide antialiased polyline is first turned into one outline with a
// join at every point, many times slower. Where two segments meet, their square ends cover what the
// join would have. Then `alongside`, painting that keeps off every pixel the lines can reach.
// Into an image wide enough and with segments enough, the columns are split in upright strips that
// worker threads draw, each with the segments that reach it, into the image's own pixels; the
// pixels are those of one pass. `alongside` then runs on one of them, on a painter of the same
// settings over the same pixels.
[[nodiscard]] ORVEX_APP_EXPORT LinesInFlight startChartLines(QPainter &painter,
    const QList<ChartLine> &lines, const std::function<void(QPainter &)> &alongside = {});
// The same in `strips` strips; one draws on `painter` at once. More than one needs an unclipped
// painter on a 32-bit image that nothing turns or shears, else it is one.
[[nodiscard]] ORVEX_APP_EXPORT LinesInFlight startChartLinesInStrips(QPainter &painter,
    const QList<ChartLine> &lines, int strips,
    const std::function<void(QPainter &)> &alongside = {});
ORVEX_APP_EXPORT void paintChartLines(QPainter &painter, const QList<ChartLine> &lines);

} // namespace orvex::chart
