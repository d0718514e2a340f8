/*
 * Draws an arc and spins it: an endless animation supplies the turn and asks for each repaint,
 * running only between a show and a hide event.
 */
#include "app/ui/progress_ring.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orvex {

void paintProgressRing(
    QPainter &painter, const QRectF &box, qreal turn, const QColor &color, qreal stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Half the pen's width falls outside its path, so the arc moves in by that much to stay within
    // the box.
    const qreal inset = stroke / 2;
    // Qt counts sixteenths of a degree counter-clockwise from three o'clock, so the negated turn
    // spins clockwise from the top: 0 gives 1440, 0.25 gives 0.
    const int start = int(-turn * 360 * 16) + 90 * 16;
    painter.drawArc(box.adjusted(inset, inset, -inset, -inset), start, 270 * 16);
    painter.restore();
}

ProgressRing::ProgressRing(int size, qreal stroke, ColorGetter color, QWidget *parent)
    : QWidget(parent), _stroke(stroke), _color(color), _spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("progress-ring"));
    setFixedSize(size, size);
    _spin->setStartValue(0.0);
    _spin->setEndValue(1.0);
    _spin->setDuration(1000);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintProgressRing(painter, QRectF(rect()), _spin->currentValue().toReal(), _color(), _stroke);
}

void ProgressRing::showEvent(QShowEvent *)
{
    _spin->start();
}

void ProgressRing::hideEvent(QHideEvent *)
{
    _spin->stop();
}

} // namespace orvex

#include "moc_progress_ring.cpp"
