/*
 * Draws host usage as percentage lines over time, with a legend below. hostSeries() is the shared
 * table of lines: the painter takes each line's colour and value getter from it and the legend its
 * colour, caption and key, so the two agree. HostChartGeometry does the arithmetic without a
 * painter, and paintHostMetrics() turns the results into strokes. A missing value stays a gap in
 * its line from start to end and is never drawn as zero.
 */
#include "app/admin/host/host_metrics_chart.h"

#include "app/models/decimal_text.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

// Margins around the plot: the left one holds the percentage labels, the bottom one the times. The
// legend's left inset of 40 in hostMetricsChart() repeats kLeft, so change them together.
constexpr qreal kLeft = 40;
constexpr qreal kTop = 10;
constexpr qreal kRight = 14;
constexpr qreal kBottom = 26;

QColor memoryBlue()
{
    return pick(QColor(0x3B, 0x6F, 0xD4), QColor(0x6F, 0x9B, 0xE8));
}

QColor diskAmber()
{
    return QColor(0xC9, 0x8A, 0x14);
}

// `text` with its top at `anchor`, shifted left by its width times `alignment`.
void drawChartText(QPainter &painter, const QString &text, QPointF anchor, qreal alignment)
{
    // An alignment of 0 starts the text at the anchor, 0.5 centres it and 1 ends it there.
    // drawText() places the baseline, so the ascent is added to make the anchor the top.
    const QFontMetricsF metrics(painter.font());
    const qreal x = anchor.x() - metrics.horizontalAdvance(text) * alignment;
    painter.drawText(QPointF(x, anchor.y() + metrics.ascent()), text);
}

// A lone point is a dot; a run of two or more is a line.
void drawRun(QPainter &painter, const QList<QPointF> &run)
{
    if (run.size() >= 2)
        painter.drawPolyline(run.constData(), int(run.size()));
}

} // namespace

const QList<HostSeries> &hostSeries()
{
    // The list is built once but holds colour functions, not colours, so each paint asks for the
    // current ones.
    static const QList<HostSeries> series {
        {QStringLiteral("cpu"), QStringLiteral("CPU"), &accent,
            [](const AdminHostPoint &p) { return p.cpuPercent; }},
        {QStringLiteral("mem"), QStringLiteral("Memory"), &memoryBlue,
            [](const AdminHostPoint &p) { return p.memPercent; }},
        {QStringLiteral("disk"), QStringLiteral("Disk /"), &diskAmber,
            [](const AdminHostPoint &p) { return p.diskRootPercent; }},
    };
    return series;
}

std::optional<double> hostLatestFor(
    const QString &key, const std::optional<AdminHostLatest> &latest)
{
    if (!latest)
        return std::nullopt;
    // Any key other than "cpu" or "mem" yields the disk value, so a fourth series needs its own
    // branch here.
    if (key == u"cpu")
        return latest->cpuPercent;
    if (key == u"mem")
        return latest->memPercent;
    return latest->diskRootPercent;
}

// A size of 600 by 240 gives a plot 546 wide and 204 high. A widget too small for the margins gets
// 0 instead of a negative extent, which paintHostMetrics() takes as nothing to draw.
QRectF HostChartGeometry::plotRect(QSizeF size)
{
    return QRectF(QPointF(kLeft, kTop),
        QPointF(kLeft + std::max<qreal>(0, size.width() - kLeft - kRight),
            kTop + std::max<qreal>(0, size.height() - kTop - kBottom)));
}

QList<qreal> HostChartGeometry::xPositions(const QList<AdminHostPoint> &points, const QRectF &plot)
{
    const qsizetype n = points.size();
    if (n == 0)
        return {};
    // Centred, and handled apart because the even spacing below would divide by n - 1, which is 0
    // here.
    if (n == 1)
        return {plot.center().x()};
    // Time spacing needs a time on every point and a last one later than the first, since that
    // span is the divisor. The points must be in time order, or some would land outside the plot.
    const bool timed = std::all_of(points.begin(), points.end(), [](const AdminHostPoint &p) {
        return p.bucket.has_value();
    }) && points.last().bucket->toMSecsSinceEpoch() > points.first().bucket->toMSecsSinceEpoch();
    QList<qreal> xs;
    xs.reserve(n);
    // With times at 0, 10 and 40 minutes on a plot 400 wide, the offsets are 0, 100 and 400. The
    // even spacing below would give 0, 200 and 400.
    if (timed) {
        const qint64 first = points.first().bucket->toMSecsSinceEpoch();
        const qreal span = qreal(points.last().bucket->toMSecsSinceEpoch() - first);
        for (const AdminHostPoint &p : points)
            xs.append(
                plot.left() + qreal(p.bucket->toMSecsSinceEpoch() - first) / span * plot.width());
        return xs;
    }
    for (qsizetype i = 0; i < n; ++i)
        xs.append(plot.left() + qreal(i) / qreal(n - 1) * plot.width());
    return xs;
}

std::optional<qreal> HostChartGeometry::yFor(std::optional<double> value, const QRectF &plot)
{
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Larger values sit higher, so the height is taken off the bottom: with top 10 and bottom 214,
    // 25 lands at 163, and 120 is held to 100 and lands at 10.
    return plot.bottom() - plot.height() * std::clamp(*value, 0.0, 100.0) / 100.0;
}

QList<std::optional<QPointF>> HostChartGeometry::project(const QList<AdminHostPoint> &points,
    const std::function<std::optional<double>(const AdminHostPoint &)> &value, const QRectF &plot)
{
    const QList<qreal> xs = xPositions(points, plot);
    QList<std::optional<QPointF>> projected;
    projected.reserve(points.size());
    // Every point yields one entry, empty or not, so indices still match the input and the painter
    // can look at neighbours to find gaps.
    for (qsizetype i = 0; i < points.size(); ++i) {
        const std::optional<qreal> y = yFor(value(points[i]), plot);
        projected.append(y ? std::optional<QPointF>(QPointF(xs[i], *y)) : std::nullopt);
    }
    return projected;
}

QList<int> HostChartGeometry::labelIndices(const QList<AdminHostPoint> &points)
{
    const qsizetype n = points.size();
    // Labels need a time on every point, because the painter dereferences the bucket of each index
    // returned here.
    if (n < 2 || !std::all_of(points.begin(), points.end(), [](const AdminHostPoint &p) {
            return p.bucket.has_value();
        }))
        return {};
    QList<int> indices;
    // Five indices spread from first to last: 9 points give 0, 2, 4, 6, 8, and 10 points give 0,
    // 2, 5, 7, 9, as halves round up.
    for (int i = 0; i <= 4; ++i)
        indices.append(int(std::round(qreal(n - 1) * i / 4.0)));
    return indices;
}

void paintHostMetrics(QPainter &painter, QSizeF size, const QList<AdminHostPoint> &points,
    const QList<HostSeries> &series, const QColor &grid, const QColor &text)
{
    const QRectF plot = HostChartGeometry::plotRect(size);
    // Leaves before save(), so the painter's state stack stays balanced.
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(textFont({10, 400}));
    for (const int level : {0, 25, 50, 75, 100}) {
        // Dereferenced without a check because the fixed levels are finite, so yFor() always has a
        // result.
        const qreal y = *HostChartGeometry::yFor(level, plot);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(text);
        // The label ends 6 pixels left of the plot and starts 6 above the grid line, which puts it
        // roughly level with the line.
        drawChartText(painter, QString::number(level) + u'%', {plot.left() - 6, y - 6}, 1);
    }
    const QList<qreal> xs = HostChartGeometry::xPositions(points, plot);
    painter.setPen(text);
    for (const int index : HostChartGeometry::labelIndices(points)) {
        drawChartText(painter, points[index].bucket->toUTC().toString(QStringLiteral("HH:mm")),
            {xs[index], plot.bottom() + 8}, 0.5);
    }
    for (const HostSeries &line : series) {
        const QList<std::optional<QPointF>> projected
            = HostChartGeometry::project(points, line.value, plot);
        const QColor color = line.color();
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        // Collects neighbouring values until a gap. With points 0 and 1 present, 2 missing and 3
        // present, the gap draws the line from 0 to 1, and 3 becomes a dot.
        QList<QPointF> run;
        for (qsizetype i = 0; i < projected.size(); ++i) {
            if (!projected[i]) {
                drawRun(painter, run);
                run.clear();
                continue;
            }
            run.append(*projected[i]);
            // The ends of the list count as gaps, so a single sample also shows as a dot;
            // drawRun() would draw nothing for it.
            const bool alone
                = (i == 0 || !projected[i - 1]) && (i + 1 == projected.size() || !projected[i + 1]);
            if (alone) {
                // The dot is filled without an outline, and restoring brings back the line's pen
                // for the next run.
                painter.save();
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(*projected[i], 2.5, 2.5);
                painter.restore();
            }
        }
        // Only a gap ends a run inside the loop, so a run that reaches the last point is drawn
        // here.
        drawRun(painter, run);
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();
}

HostMetricsCanvas::HostMetricsCanvas(QList<AdminHostPoint> points, QWidget *parent)
    : QWidget(parent), _points(std::move(points))
{
    setObjectName(QStringLiteral("host-chart"));
}

void HostMetricsCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The grid and text colours are looked up at each paint, like those of the series.
    paintHostMetrics(painter, size(), _points, hostSeries(), line(), muted());
}

QWidget *hostMetricsChart(
    const QList<AdminHostPoint> &points, const std::optional<AdminHostLatest> &latest)
{
    auto *chart = new QWidget;
    auto *column = new QVBoxLayout(chart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *canvas = new HostMetricsCanvas(points);
    canvas->setFixedHeight(240);
    canvas->setAccessibleName(QStringLiteral("Host CPU, memory and disk usage over time"));
    column->addWidget(canvas);
    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("host-legend"));
    auto *flow = new FlowLayout(legend, 12, 4);
    flow->setContentsMargins(40, 0, 0, 0);
    for (const HostSeries &line : hostSeries()) {
        auto *item = new QWidget;
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *bar = new QWidget;
        bar->setFixedSize(12, 3);
        // A plain widget paints nothing by itself, so the bar shows its colour by filling its
        // background from the palette's Window role. That colour is fixed when the legend is
        // built, unlike the lines, which ask again at each paint.
        bar->setAutoFillBackground(true);
        QPalette colors = bar->palette();
        colors.setColor(QPalette::Window, line.color());
        bar->setPalette(colors);
        row->addWidget(bar, 0, Qt::AlignVCenter);
        // Without a latest sample or a value for this series, the legend shows the caption alone.
        const std::optional<double> value = hostLatestFor(line.key, latest);
        row->addWidget(new StyledText(
            value ? line.caption + u' ' + fixedDecimal(*value, 1) + u'%' : line.caption, {12, 400},
            &muted));
        flow->addWidget(item);
    }
    column->addWidget(legend);
    return chart;
}

} // namespace orvex

#include "moc_host_metrics_chart.cpp"
