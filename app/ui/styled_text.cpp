/*
 * Provides two read-only widgets, one for a text and one for an icon glyph. The text widget leaves
 * measuring and drawing to its `StyledLines` and turns the answers into size hints,
 * height-for-width and a tooltip for cut text. Both call their colour getter while painting, so a
 * new colour needs a repaint but no new layout.
 */
#include "app/ui/styled_text.h"

#include "app/ui/material_icons.h"

#include <QHelpEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include <cmath>

namespace orvex {

StyledText::StyledText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent)
    : QWidget(parent), _lines(text, style), _color(color)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StyledText::setText(const QString &text)
{
    if (text == _lines.text())
        return;
    // Polls change digits more often than widths: a one-line text as wide as before keeps every
    // layout above it as it is.
    const int widthBefore = _lines.measured() && _lines.maxLines() == 1 ? naturalWidth() : -1;
    // The old width has to be taken before this call, which discards the measurement. A width of
    // -1 means it was unknown or the text may wrap; the layouts are then always told, without
    // measuring the new text here.
    _lines.setText(text);
    if (widthBefore < 0 || naturalWidth() != widthBefore)
        updateGeometry();
    update();
}

void StyledText::setColor(ColorGetter color)
{
    _color = color;
    update();
}

void StyledText::setMaxLines(int lines)
{
    _lines.setMaxLines(lines);
    // Read back rather than taken from `lines`, because the limit is clamped: 0 counts as one
    // line.
    const bool wrapped = _lines.maxLines() > 1;
    QSizePolicy policy = sizePolicy();
    // Wrapped text takes the height its width needs.
    policy.setVerticalPolicy(wrapped ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrapped);
    setSizePolicy(policy);
    updateGeometry();
}

void StyledText::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

int StyledText::naturalWidth() const
{
    return _lines.naturalWidth();
}

QSize StyledText::sizeHint() const
{
    const int lines = _lines.maxLines() > 1 ? int(_lines.linesAt(naturalWidth()).size()) : 1;
    return {naturalWidth(), int(std::ceil(_lines.lineAdvance() * lines))};
}

QSize StyledText::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the text, which then ends in an ellipsis; the height never
    // asks for less than one line.
    return {0, int(std::ceil(_lines.lineAdvance()))};
}

int StyledText::heightForWidth(int width) const
{
    return _lines.heightForWidth(width);
}

// The new minimum may change the height and bring another resize, but at the same width it yields
// the same minimum, so this settles.
void StyledText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Layouts that do not ask for height-for-width still leave room for every line shown.
    if (_lines.maxLines() > 1)
        setMinimumHeight(heightForWidth(event->size().width()));
}

QStringList StyledText::visibleLines() const
{
    return _lines.linesAt(width());
}

bool StyledText::elided() const
{
    return _lines.elidedAt(width());
}

bool StyledText::event(QEvent *event)
{
    // A tooltip set on the widget wins. Whether the text is cut is checked at each request, so the
    // answer follows the current width.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && elided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QWidget::event(event);
}

void StyledText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(_color());
    _lines.paint(painter, rect(), _alignment);
}

IconGlyph::IconGlyph(char32_t codePoint, qreal size, ColorGetter color, QWidget *parent)
    : QWidget(parent), _glyph(materialGlyph(codePoint)), _size(size), _color(color)
{
    // `_size` is already initialised here; a size of 17.5 gives an 18 by 18 square.
    setFixedSize(sizeHint());
}

void IconGlyph::setColor(ColorGetter color)
{
    // Compares the getters, not the colours they return at the moment.
    if (color == _color)
        return;
    _color = color;
    update();
}

void IconGlyph::setGlyph(char32_t codePoint)
{
    QString glyph = materialGlyph(codePoint);
    if (glyph == _glyph)
        return;
    _glyph = std::move(glyph);
    // The widget's size depends on `_size` alone, so another glyph needs no new layout.
    update();
}

QSize IconGlyph::sizeHint() const
{
    const int side = int(std::ceil(_size));
    return {side, side};
}

void IconGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(materialIconFont(_size));
    painter.setPen(_color());
    painter.drawText(rect(), Qt::AlignCenter, _glyph);
}

} // namespace orvex

#include "moc_styled_text.cpp"
