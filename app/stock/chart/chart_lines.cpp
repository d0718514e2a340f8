#include "app/stock/chart/chart_lines.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>

namespace orvex::chart {

namespace {

// Strips narrower or with fewer segments cost more (a painter, the segments sorted out) than they
// share out; more strips than helpers let the caller and quicker helpers take over the rest.
constexpr int kMostStrips = 8;
constexpr int kMostHelpers = 3;
constexpr int kLeastStripColumns = 128;
constexpr int kLeastStripSegments = 256;

struct Stroke {
    QPen pen;
    QList<QLineF> segments;
};

QList<Stroke> strokesOf(const QList<ChartLine> &lines)
{
    QList<Stroke> strokes;
    strokes.reserve(lines.size());
    for (const ChartLine &line : lines) {
        const qsizetype count = line.points.size();
        if (count < 2)
            continue;
        QList<QLineF> segments;
        segments.reserve(count - 1);
        for (qsizetype i = 1; i < count; ++i)
            segments.append(QLineF(line.points[i - 1], line.points[i]));
        if (line.cap == Qt::FlatCap) {
            // A square end reaches half the width past its point; pull the two outer ends back by
            // that.
            const auto pullBack = [&](QPointF &end, QPointF other) {
                const QLineF towards(end, other);
                const double length = towards.length();
                if (length > 0)
                    end = towards.pointAt(std::min(1.0, line.width / 2 / length));
            };
            QLineF &first = segments.first();
            QPointF start = first.p1();
            pullBack(start, first.p2());
            first.setP1(start);
            QLineF &last = segments.last();
            QPointF end = last.p2();
            pullBack(end, last.p1());
            last.setP2(end);
        }
        strokes.append({QPen(line.color, line.width, Qt::SolidLine, Qt::SquareCap), segments});
    }
    return strokes;
}

// The image under `painter` when strips can write straight into its pixels: a 32-bit raster
// image, no clip, and a mapping that only scales and moves.
QImage *stripTarget(QPainter &painter)
{
    QPaintDevice *device = painter.device();
    const QTransform transform = painter.deviceTransform();
    if (!device || device->devType() != QInternal::Image || painter.hasClipping()
        || !painter.paintEngine()->systemClip().isEmpty() || transform.type() > QTransform::TxScale
        || transform.m11() <= 0 || transform.m22() <= 0)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    return image->depth() == 32 ? image : nullptr;
}

// What a strip's painter takes over from the chart's.
struct StripSetting {
    QTransform device;
    QPainter::RenderHints hints;
    QPainter::CompositionMode composition;
    double opacity;
};

// Device columns `from` to `to` of `target`, through an image sharing its pixels, painted by
// `paint` as the chart's painter would.
void paintColumns(QImage &target, int from, int to, const StripSetting &setting,
    const std::function<void(QPainter &)> &paint)
{
    // The pixels the chart's painter writes to: bits() would detach a shared image first.
    uchar *pixels = const_cast<uchar *>(target.constBits()) + qsizetype(from) * 4;
    QImage columns(pixels, to - from, target.height(), target.bytesPerLine(), target.format());
    QPainter painter(&columns);
    painter.setRenderHints(setting.hints);
    painter.setCompositionMode(setting.composition);
    painter.setOpacity(setting.opacity);
    painter.setTransform(setting.device * QTransform::fromTranslate(-from, 0));
    paint(painter);
}

// One strip: segments that stop short of it would add nothing there; the rest are drawn in their
// order, so each pixel gets the same blends as in one pass.
void drawStrip(QPainter &painter, double left, double right, const QList<Stroke> &strokes)
{
    const double unit = 1 / painter.deviceTransform().m11();
    painter.setBrush(Qt::NoBrush);
    QList<QLineF> reaching;
    for (const Stroke &stroke : strokes) {
        // Square ends and antialiasing reach less than a width and a device pixel past a segment.
        const double margin = stroke.pen.widthF() + unit;
        reaching.clear();
        for (const QLineF &segment : stroke.segments) {
            if (std::max(segment.x1(), segment.x2()) + margin >= left
                && std::min(segment.x1(), segment.x2()) - margin <= right)
                reaching.append(segment);
        }
        painter.setPen(stroke.pen);
        painter.drawLines(reaching);
    }
}

// Threads of its own, so that a strip never queues behind unrelated work.
struct StripPool : QThreadPool {
    StripPool() { setMaxThreadCount(kMostHelpers); }
};

QThreadPool &stripPool()
{
    static StripPool pool;
    return pool;
}

} // namespace

// The jobs of one start, the painting alongside (if any) and then the strips, taken one at a time
// by the helpers and by the caller's finish().
struct LineStrips {
    LineStrips(QImage &image, const StripSetting &drawing, QList<Stroke> all, QList<int> columns,
        std::function<void(QPainter &)> beside)
        : target(image),
          setting(drawing),
          strokes(std::move(all)),
          edges(std::move(columns)),
          alongside(std::move(beside)),
          jobs(std::max(0, int(edges.size()) - 1) + (alongside ? 1 : 0)),
          left(jobs)
    {
    }

    // Paints jobs until none is left untaken.
    void take()
    {
        for (int k = next++; k < jobs; k = next++) {
            if (alongside && k == 0) {
                paintColumns(target, 0, target.width(), setting, alongside);
            } else {
                const int strip = alongside ? k - 1 : k;
                const int from = edges[strip];
                const int to = edges[strip + 1];
                const double unit = 1 / setting.device.m11();
                paintColumns(target, from, to, setting, [&](QPainter &painter) {
                    drawStrip(painter, (from - setting.device.dx()) * unit,
                        (to - setting.device.dx()) * unit, strokes);
                });
            }
            left.count_down();
        }
    }

    QImage &target;
    const StripSetting setting;
    const QList<Stroke> strokes;
    const QList<int> edges;
    const std::function<void(QPainter &)> alongside;
    const int jobs;
    std::atomic<int> next = 0;
    std::latch left;
};

// Wakes one helper, which wakes the next before it sets to work: waking a thread costs the waker
// tens of microseconds, which the caller spends once and the helpers spend side by side.
void enlist(const std::shared_ptr<LineStrips> &work, int helpers)
{
    if (helpers <= 0)
        return;
    stripPool().start([work, helpers] {
        enlist(work, helpers - 1);
        work->take();
    });
}

LinesInFlight::LinesInFlight(std::shared_ptr<LineStrips> strips) : _strips(std::move(strips))
{
}

LinesInFlight::~LinesInFlight()
{
    finish();
}

void LinesInFlight::finish()
{
    if (!_strips)
        return;
    _strips->take();
    _strips->left.wait();
    _strips.reset();
}

LinesInFlight startChartLinesInStrips(QPainter &painter, const QList<ChartLine> &lines, int strips,
    const std::function<void(QPainter &)> &alongside)
{
    QList<Stroke> strokes = strokesOf(lines);
    QImage *target = strips > 1 ? stripTarget(painter) : nullptr;
    if (!target) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        for (const Stroke &stroke : strokes) {
            painter.setPen(stroke.pen);
            painter.drawLines(stroke.segments);
        }
        painter.restore();
        if (alongside)
            alongside(painter);
        return {};
    }
    const StripSetting setting {painter.deviceTransform(), painter.renderHints(),
        painter.compositionMode(), painter.opacity()};
    // The columns the lines can reach, shared out evenly.
    double low = target->width();
    double high = 0;
    double widest = 0;
    for (const Stroke &stroke : strokes) {
        widest = std::max(widest, stroke.pen.widthF());
        for (const QLineF &segment : stroke.segments) {
            low = std::min({low, segment.x1(), segment.x2()});
            high = std::max({high, segment.x1(), segment.x2()});
        }
    }
    const double scale = setting.device.m11();
    const double reach = (widest + 1) * scale;
    const int first = std::max(0, int(low * scale + setting.device.dx() - reach));
    const int last = std::min(target->width(), int(high * scale + setting.device.dx() + reach) + 1);
    const int count = std::min(strips, last - first);
    QList<int> edges;
    for (int k = 0; count > 0 && k <= count; ++k)
        edges.append(first + (last - first) * k / count);
    auto work
        = std::make_shared<LineStrips>(*target, setting, std::move(strokes), edges, alongside);
    enlist(work, std::min(work->jobs, kMostHelpers));
    return LinesInFlight(work);
}

LinesInFlight startChartLines(QPainter &painter, const QList<ChartLine> &lines,
    const std::function<void(QPainter &)> &alongside)
{
    const QImage *target = stripTarget(painter);
    qsizetype segments = 0;
    for (const ChartLine &line : lines)
        segments += std::max<qsizetype>(0, line.points.size() - 1);
    const qsizetype strips = target
        ? std::min<qsizetype>(
            {kMostStrips, target->width() / kLeastStripColumns, segments / kLeastStripSegments})
        : 1;
    return startChartLinesInStrips(painter, lines, int(std::max<qsizetype>(1, strips)), alongside);
}

void paintChartLines(QPainter &painter, const QList<ChartLine> &lines)
{
    startChartLines(painter, lines).finish();
}

} // namespace orvex::chart
