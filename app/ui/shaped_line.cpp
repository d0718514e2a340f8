#include "app/ui/shaped_line.h"

#include <QTextLayout>

#include <limits>

namespace orvex {

ShapedLine::ShapedLine(const QString &text, const QFont &font)
    : _layout(std::make_shared<QTextLayout>(text, font))
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    _layout->setTextOption(option);
    // Keeps the glyphs after drawing, so a repaint does not shape again.
    _layout->setCacheEnabled(true);
    _layout->beginLayout();
    QTextLine line = _layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(std::numeric_limits<int>::max() / 256);
        _advance = line.horizontalAdvance();
        _height = line.ascent() + line.descent();
    }
    _layout->endLayout();
}

void ShapedLine::draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment) const
{
    qreal top = box.top();
    if (alignment & Qt::AlignVCenter)
        top += (box.height() - _height) / 2;
    else if (alignment & Qt::AlignBottom)
        top += box.height() - _height;
    qreal left = box.left();
    if (alignment & Qt::AlignRight)
        left += box.width() - _advance;
    else if (alignment & Qt::AlignHCenter)
        left += (box.width() - _advance) / 2;
    _layout->draw(&painter, QPointF(left, top));
}

} // namespace orvex
