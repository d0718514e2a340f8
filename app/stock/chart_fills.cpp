/*
 * Fills a chart's axis lines and volume bars so that partly covered pixels get a matching share of
 * the colour. An axis line goes to the painter as one rectangle, at least a device pixel thick.
 * Bars are blended into a transparent image at device resolution, with overlap() giving the
 * covered share and Paint mixing the colour, and that image is then drawn once. Under a transform
 * the pixel loop can't follow, the bars go to the painter as rectangles.
 */
#include "app/stock/chart_fills.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvex::chart {

namespace {

// Share of the unit cell from `cell` to cell + 1 that lies between `from` and `to`.
double overlap(double from, double to, int cell)
{
    // The clamp at 0 keeps a cell outside the interval from getting a negative share. From 2.25 to
    // 4, cell 2 gives 3 - 2.25 = 0.75 and cell 3 gives 1.
    return std::max(0.0, std::min(to, cell + 1.0) - std::max(from, double(cell)));
}

// A colour laid over premultiplied pixels at some coverage, as the raster engine blends.
struct Paint {
    explicit Paint(const QColor &color)
        : alpha(color.alphaF()), red(color.red()), green(color.green()), blue(color.blue())
    {
    }

    QRgb over(QRgb pixel, double coverage) const
    {
        // Multiplying the plain colour by the share also premultiplies it. An opaque colour with
        // red 200 at coverage 0.25 over an empty pixel gives red 50 and alpha 64.
        const double share = alpha * coverage;
        const double keep = 1 - share;
        const auto channel
            = [&](int below, double above) { return int(below * keep + above * share + 0.5); };
        return qRgba(channel(qRed(pixel), red), channel(qGreen(pixel), green),
            channel(qBlue(pixel), blue), channel(qAlpha(pixel), 255));
    }

    double alpha;
    double red;
    double green;
    double blue;
};

} // namespace

void paintAxisLine(QPainter &painter, QPointF from, QPointF to, QColor color, double width)
{
    // 1 / m11 is the size of one device pixel in the painter's units. At scale 2 a width of 0.25
    // grows to 0.5 and its alpha is halved, so the line keeps its visual weight.
    const double thickness = std::max(width, 1 / painter.deviceTransform().m11());
    color.setAlphaF(float(color.alphaF() * width / thickness));
    const double half = thickness / 2;
    // normalized() lets the two points come in either order. The rectangle grows on all sides, so
    // the ends also reach half a thickness past the points.
    painter.fillRect(QRectF(from, to).normalized().adjusted(-half, -half, half, half), color);
}

void paintVolumeBars(QPainter &painter, const QList<VolumeBar> &bars, double baseline)
{
    if (bars.isEmpty())
        return;
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    // The pixel loop uses one scale for both axes, so it needs a plain shift and scale with equal,
    // positive factors.
    if (device.type() > QTransform::TxScale || device.m22() != scale || scale <= 0) {
        // Turned, sheared or stretched unevenly: the engine's own rectangles.
        for (const VolumeBar &bar : bars)
            painter.fillRect(
                QRectF(bar.left, bar.top, bar.right - bar.left, baseline - bar.top), bar.color);
        return;
    }
    double left = bars.first().left;
    double right = bars.first().right;
    double top = baseline;
    for (const VolumeBar &bar : bars) {
        left = std::min(left, bar.left);
        right = std::max(right, bar.right);
        top = std::min(top, bar.top);
    }
    const QRectF band = device.mapRect(QRectF(QPointF(left, top), QPointF(right, baseline)));
    // The band is widened to whole pixels. QRect counts its last pixel as inside, hence the - 1: a
    // band from 2.3 to 5.1 covers pixels 2 to 5.
    const QRect pixels(QPoint(int(std::floor(band.left())), int(std::floor(band.top()))),
        QPoint(int(std::ceil(band.right())) - 1, int(std::ceil(band.bottom())) - 1));
    if (pixels.isEmpty())
        return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QRgb *bits = reinterpret_cast<QRgb *>(layer.bits());
    const qsizetype stride = layer.bytesPerLine() / qsizetype(sizeof(QRgb));
    const auto deviceX = [&](double x) { return x * scale + device.dx() - pixels.left(); };
    const auto deviceY = [&](double y) { return y * scale + device.dy() - pixels.top(); };
    const double bottom = deviceY(baseline);
    for (const VolumeBar &bar : bars) {
        const double x0 = deviceX(bar.left);
        const double x1 = deviceX(bar.right);
        const double y0 = deviceY(bar.top);
        const Paint paint(bar.color);
        // Clipping to the layer's size keeps the index into its pixels in range when rounding
        // pushes a bar's edge outward.
        const int lastColumn = std::min(int(std::ceil(x1)), pixels.width());
        const int lastRow = std::min(int(std::ceil(bottom)), pixels.height());
        for (int column = std::max(0, int(std::floor(x0))); column < lastColumn; ++column) {
            const double width = overlap(x0, x1, column);
            for (int row = std::max(0, int(std::floor(y0))); row < lastRow; ++row) {
                QRgb &pixel = bits[row * stride + column];
                // Covered width times covered height is the covered area. Bars that share a pixel
                // blend in list order.
                pixel = paint.over(pixel, width * overlap(y0, bottom, row));
            }
        }
    }
    // At the device's own scale the image lands on whole pixels, one to one.
    layer.setDevicePixelRatio(scale);
    // drawImage() takes the painter's own coordinates, so the layer's device corner is mapped back
    // first.
    painter.drawImage(device.inverted().map(QPointF(pixels.topLeft())), layer);
}

} // namespace orvex::chart
