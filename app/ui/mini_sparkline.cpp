/*
 * Draws a small price line inside a fixed-size widget, over a dashed horizontal baseline. The
 * constructor or setSeries() stores the series, and paintEvent() works out the geometry afresh
 * from it through the sparkline helpers. New data therefore needs no more than an update().
 */
#include "app/ui/mini_sparkline.h"

#include "app/models/spark_series.h"
#include "app/ui/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace orvex {

MiniSparkline::MiniSparkline(QList<double> values, std::optional<QList<QDateTime>> times,
    std::optional<double> previousClose, QSize size, QWidget *parent)
    : QWidget(parent),
      _values(std::move(values)),
      _times(std::move(times)),
      _previousClose(previousClose)
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MiniSparkline::setSeries(QList<double> values, std::optional<QList<QDateTime>> times,
    std::optional<double> previousClose)
{
    if (values == _values && times == _times && previousClose == _previousClose)
        return;
    _values = std::move(values);
    _times = std::move(times);
    _previousClose = previousClose;
    update();
}

void MiniSparkline::paintEvent(QPaintEvent *)
{
    // A line needs two points; with fewer, nothing is drawn, not even the baseline. This also
    // keeps first() below off an empty list.
    if (_values.size() < 2)
        return;
    const QSizeF box = size();
    const double baseline = _previousClose.value_or(_values.first());
    const QList<QPointF> points = sparklinePoints(_values, box, _times, baseline);
    const double baselineY = sparklineY(sparklineRange(_values, baseline), baseline, box);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(lineStrong(), 1));
    // Dashes of 2 px with gaps of 2 px; the last is cut at the edge, so a width of 29 ends with a
    // dash from 28 to 29.
    for (double x = 0; x < box.width(); x += 4)
        painter.drawLine(QPointF(x, baselineY), QPointF(std::min(x + 2, box.width()), baselineY));

    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    const QColor colour = sparklineIsUp(_values, _previousClose) ? positive() : negative();
    painter.setPen(QPen(colour, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace orvex

#include "moc_mini_sparkline.cpp"
