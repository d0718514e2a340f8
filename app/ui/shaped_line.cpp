/*
 * Shapes a string into a single unwrapped line once and keeps the layout for repeated drawing. One
 * constructor builds the layout through oneLine and delegates to the other, which reads the line's
 * advance and height; draw then only works out an offset from those two numbers.
 */
#include "app/ui/shaped_line.h"

#include <QTextLayout>

#include <limits>

namespace orvex {

namespace {

std::shared_ptr<QTextLayout> oneLine(const QString &text, const QFont &font)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Keeps the glyphs after drawing, so a repaint does not shape again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // The width is as good as unlimited, yet small enough for Qt's fixed-point text units, which
    // multiply it by 64.
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<int>::max() / 256);
    layout->endLayout();
    return layout;
}

} // namespace

ShapedLine::ShapedLine(const QString &text, const QFont &font) : ShapedLine(oneLine(text, font))
{
}

// `layout` must not be null. Without a line, both measures stay zero.
ShapedLine::ShapedLine(std::shared_ptr<QTextLayout> layout) : _layout(std::move(layout))
{
    if (_layout->lineCount() == 0)
        return;
    const QTextLine line = _layout->lineAt(0);
    _advance = line.horizontalAdvance();
    _height = line.ascent() + line.descent();
}

void ShapedLine::draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment) const
{
    qreal top = box.top();
    if (alignment & Qt::AlignVCenter)
        top += (box.height() - _height) / 2;
    else if (alignment & Qt::AlignBottom)
        top += box.height() - _height;
    // For a box 100 wide and an advance of 60, the text starts 40 in when right-aligned and 20 in
    // when centred. Text wider than its box gives a negative offset and sticks out.
    qreal left = box.left();
    if (alignment & Qt::AlignRight)
        left += box.width() - _advance;
    else if (alignment & Qt::AlignHCenter)
        left += (box.width() - _advance) / 2;
    _layout->draw(&painter, QPointF(left, top));
}

} // namespace orvex
