#include "app/ui/laid_line.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace orvex {

LaidLine layOutLine(const QString &text, const QFont &font, qreal width)
{
    const qreal room = std::max<qreal>(0, width);
    const auto layOut = [&font](const QString &shown) {
        QStaticText laid(shown);
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        return laid;
    };
    // Most texts fit and are laid out once; only a longer one is cut and laid out again.
    QStaticText laid = layOut(text);
    const bool elided = laid.size().width() > room;
    if (elided)
        laid = layOut(QFontMetricsF(font).elidedText(text, Qt::ElideRight, room));
    return {laid, laid.size(), elided};
}

void placeLine(QPainter &painter, const LaidLine &line, const QRectF &box, bool right)
{
    const qreal x = right ? box.right() - line.size.width() : box.left();
    painter.drawStaticText(QPointF(x, box.center().y() - line.size.height() / 2), line.text);
}

} // namespace orvex
