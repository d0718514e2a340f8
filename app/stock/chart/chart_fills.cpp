#include "app/stock/chart/chart_fills.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvex::chart {

namespace {

// Share of the unit cell from `cell` to cell + 1 that lies between `from` and `to`.
double overlap(double from, double to, int cell)
{
    return std::max(0.0, std::min(to, cell + 1.0) - std::max(from, double(cell)));
}

// Each channel of a premultiplied pixel times `alpha` / 255, rounded, two channels at a time.
QRgb scaled(QRgb pixel, uint alpha)
{
    uint redBlue = (pixel & 0xff00ff) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((pixel >> 8) & 0xff00ff) * alpha;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

// A colour laid over premultiplied pixels at some coverage, as the raster engine blends.
struct Paint {
    explicit Paint(const QColor &color) : premultiplied(qPremultiply(color.rgba())) { }

    QRgb over(QRgb pixel, double coverage) const
    {
        const QRgb source = scaled(premultiplied, uint(coverage * 255 + 0.5));
        return source + scaled(pixel, 255 - qAlpha(source));
    }

    QRgb premultiplied;
};

// Bars are summed into images this many device columns wide.
constexpr int kStripWidth = 128;
// Rows of one band of an upright line.
constexpr int kBandRows = 16;

} // namespace

void paintAxisLine(QPainter &painter, QPointF from, QPointF to, QColor color, double width)
{
    const QTransform device = painter.deviceTransform();
    const double thickness = std::max(width, 1 / device.m11());
    color.setAlphaF(float(color.alphaF() * width / thickness));
    const double half = thickness / 2;
    const QRectF rect = QRectF(from, to).normalized().adjusted(-half, -half, half, half);
    if (device.type() > QTransform::TxScale || device.m22() <= 0) {
        painter.fillRect(rect, color);
        return;
    }
    // In bands a few device rows high that meet on whole rows, so no row is blended twice: the
    // engine hands a taller antialiased fill to its thread pool, and for an upright rule a pixel
    // or two wide the hand-off costs many times its pixels.
    const double scale = device.m22();
    const double bottom = rect.bottom() * scale + device.dy();
    for (double top = rect.top() * scale + device.dy(); top < bottom;) {
        const double next = std::min(bottom, (std::floor(top / kBandRows) + 1) * kBandRows);
        painter.fillRect(
            QRectF(rect.left(), (top - device.dy()) / scale, rect.width(), (next - top) / scale),
            color);
        top = next;
    }
}

void paintVolumeBars(QPainter &painter, const QList<VolumeBar> &bars, double baseline)
{
    if (bars.isEmpty())
        return;
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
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
    const QRect pixels(QPoint(int(std::floor(band.left())), int(std::floor(band.top()))),
        QPoint(int(std::ceil(band.right())) - 1, int(std::ceil(band.bottom())) - 1));
    if (pixels.isEmpty())
        return;
    struct Placed {
        double left;
        double right;
        double top;
        Paint paint;
    };
    QList<Placed> placed;
    placed.reserve(bars.size());
    for (const VolumeBar &bar : bars) {
        placed.append({bar.left * scale + device.dx(), bar.right * scale + device.dx(),
            bar.top * scale + device.dy(), Paint(bar.color)});
    }
    const double bottom = baseline * scale + device.dy();
    // In strips of device columns: small images, each filled row by row so that its pixels are met
    // in memory order; where bars overlap, they land in their order.
    QList<const Placed *> crossing;
    for (int stripLeft = pixels.left(); stripLeft <= pixels.right(); stripLeft += kStripWidth) {
        const QRect strip(stripLeft, pixels.top(),
            std::min(kStripWidth, pixels.right() + 1 - stripLeft), pixels.height());
        crossing.clear();
        for (const Placed &bar : placed) {
            if (bar.right > strip.left() && bar.left < strip.right() + 1)
                crossing.append(&bar);
        }
        QImage layer(strip.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        for (int row = strip.top(); row <= strip.bottom(); ++row) {
            QRgb *line = reinterpret_cast<QRgb *>(layer.scanLine(row - strip.top())) - strip.left();
            for (const Placed *bar : crossing) {
                const double height = overlap(bar->top, bottom, row);
                if (height <= 0)
                    continue;
                const int first = std::max(strip.left(), int(std::floor(bar->left)));
                const int last = std::min(strip.right(), int(std::ceil(bar->right)) - 1);
                for (int column = first; column <= last; ++column)
                    line[column] = bar->paint.over(
                        line[column], height * overlap(bar->left, bar->right, column));
            }
        }
        // At the device's own scale the image lands on whole pixels, one to one.
        layer.setDevicePixelRatio(scale);
        painter.drawImage(device.inverted().map(QPointF(strip.topLeft())), layer);
    }
}

} // namespace orvex::chart
