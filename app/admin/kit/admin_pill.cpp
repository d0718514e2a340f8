/*
 * Paints a short label over a rounded, see-through fill of the label's own colour, at a fixed size
 * measured from the text.
 */
#include "app/admin/kit/admin_pill.h"

#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kPillText {11, 600};

} // namespace

AdminPill::AdminPill(const QString &text, ColorGetter color, qreal tint, QWidget *parent)
    : QWidget(parent), _text(text), _color(color), _tint(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize AdminPill::sizeHint() const
{
    const QFontMetricsF metrics(textFont(kPillText));
    // Rounds up so the text is not clipped, then adds 8 px at each side and 2 px above and below:
    // 40.3 px of text gives a width of 57.
    return {int(std::ceil(metrics.horizontalAdvance(_text))) + 16,
        int(std::ceil(metrics.height())) + 4};
}

void AdminPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The getter is asked on each paint, so a changed colour shows at the next repaint.
    QColor fill = _color();
    fill.setAlphaF(_tint);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, fill);
    painter.setFont(textFont(kPillText));
    painter.setPen(_color());
    painter.drawText(rect(), Qt::AlignCenter, _text);
}

} // namespace orvex

#include "moc_admin_pill.cpp"
