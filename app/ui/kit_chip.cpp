/*
 * Paints a selectable caption or glyph, taking its size and colours from the look it was given.
 * Selection is changed through setSelected; a press alone does not alter it. The glyph, once set,
 * replaces the caption in both sizeHint and paintEvent, so the two must keep choosing in the same
 * way.
 */
#include "app/ui/kit_chip.h"

#include "app/ui/material_icons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace orvex {

KitChip::KitChip(const QString &text, const KitChipLook &look, QWidget *parent)
    : QAbstractButton(parent), _look(look)
{
    setText(text);
    setFont(textFont(_look.style));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitChip::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    // Works on a copy so that the look keeps its normal weight for when the chip is deselected.
    // Another weight can change the text's width, so the layout is told as well.
    TextStyle style = _look.style;
    if (selected)
        style.weight = _look.selectedWeight;
    setFont(textFont(style));
    updateGeometry();
    update();
}

void KitChip::setForeground(ColorGetter color)
{
    _look.foreground = color;
    update();
}

void KitChip::setGlyph(char32_t glyph, qreal size)
{
    _glyph = glyph;
    _glyphSize = size;
    // This only ever raises the minimum. sizeHint expands to it, so a glyph of 14 without padding
    // still asks for 22 by 22.
    setMinimumSize(minimumSize().expandedTo(QSize(22, 22)));
    updateGeometry();
}

QColor KitChip::foregroundNow() const
{
    // Selection is tested first, so a chip that is both selected and disabled keeps its full
    // selected colour.
    if (_selected)
        return _look.selectedForeground();
    if (isEnabled())
        return _look.foreground();
    QColor color = _look.disabledForeground ? _look.disabledForeground() : _look.foreground();
    // Replaces the alpha the colour came with instead of multiplying it.
    color.setAlphaF(float(_look.disabledOpacity));
    return color;
}

QSize KitChip::sizeHint() const
{
    const QSizeF content = _glyph ? QSizeF(_glyphSize, _glyphSize)
                                  : QFontMetricsF(font()).size(Qt::TextSingleLine, text());
    const QMargins &padding = _look.padding;
    return QSize(qCeil(content.width()) + padding.left() + padding.right(),
        qCeil(content.height()) + padding.top() + padding.bottom())
        .expandedTo(minimumSize());
}

void KitChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(_look.selectedFill());
        painter.drawRoundedRect(QRectF(rect()) - _look.fillInset, 4, 4);
    }
    painter.setPen(foregroundNow());
    painter.setFont(_glyph ? materialIconFont(_glyphSize) : font());
    painter.drawText(rect(), Qt::AlignCenter, _glyph ? materialGlyph(_glyph) : text());
}

void KitChip::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // foregroundNow depends on the enabled state, so the chip has to be painted again.
    if (event->type() == QEvent::EnabledChange)
        update();
}

} // namespace orvex

#include "moc_kit_chip.cpp"
