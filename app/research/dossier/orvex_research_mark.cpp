/*
 * Paints a square of fixed size in one colour. The getter is called on each paint, so a repaint
 * picks up a changed palette; a radius of half the size gives a circle.
 */
#include "app/research/dossier/orvex_research_mark.h"

#include <QPainter>

namespace orvex {

OrvexResearchMark::OrvexResearchMark(ColorGetter color, int size, qreal radius, QWidget *parent)
    : QWidget(parent), _color(color), _radius(radius)
{
    setFixedSize(size, size);
}

void OrvexResearchMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color());
    painter.drawRoundedRect(rect(), _radius, _radius);
}

} // namespace orvex

#include "moc_orvex_research_mark.cpp"
