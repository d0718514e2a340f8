#include "app/ui/google_logo.h"

#include <QPainter>

namespace orvex {

GoogleLogo::GoogleLogo(QWidget *parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    setObjectName(QStringLiteral("google-logo"));
}

void GoogleLogo::paintEvent(QPaintEvent *)
{
    // The mark drawn in a 24-unit box: four arcs of a ring and the bar of the "G".
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width() / 24.0, width() / 24.0);
    const QRectF ring(4.5, 4.5, 15, 15);
    auto arc = [&painter, &ring](QColor color, int start, int span) {
        QPen pen(color, 4.2, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(pen);
        painter.drawArc(ring, start * 16, span * 16);
    };
    arc(QColor(0xEA4335), 40, 105); // red, top
    arc(QColor(0xFBBC05), 145, 70); // yellow, left
    arc(QColor(0x34A853), 215, 110); // green, bottom
    arc(QColor(0x4285F4), 325, 35); // blue, right
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4285F4));
    painter.drawRect(QRectF(12, 10, 9.6, 4));
}

} // namespace orvex

#include "moc_google_logo.cpp"
