/*
 * Draws a framed caption as a button whose size follows its text and padding. Changes of state and
 * of caption both run through setCaption, which picks the font for the current look before asking
 * for a new layout, so measuring and painting use the same font.
 */
#include "app/stock/transcripts/transcript_chip.h"

#include "app/ui/box_painting.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvex {

FramedChip::FramedChip(const QString &text, qreal textSize, QMargins padding, qreal radius,
    FramedChipLook normal, FramedChipLook active, QWidget *parent)
    : QAbstractButton(parent),
      _textSize(textSize),
      _padding(padding),
      _radius(radius),
      _normal(normal),
      _activeLook(active)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCaption(text);
}

void FramedChip::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    // The two looks may differ in weight, so font and size are worked out again for the same text.
    setCaption(text());
}

void FramedChip::setCaption(const QString &text)
{
    setText(text);
    setAccessibleName(text);
    setFont(textFont({_textSize, look().weight}));
    updateGeometry();
    update();
}

QSize FramedChip::sizeHint() const
{
    const QSizeF content = QFontMetricsF(font()).size(Qt::TextSingleLine, text());
    return QSize(qCeil(content.width()) + _padding.left() + _padding.right(),
        qCeil(content.height()) + _padding.top() + _padding.bottom());
}

void FramedChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const FramedChipLook &now = look();
    QColor border = now.border();
    // The look's opacity scales the colour's own alpha: 0.5 of a half-transparent colour gives
    // 0.25.
    border.setAlphaF(float(border.alphaF() * now.borderOpacity));
    paintBox(painter, QRectF(rect()), now.fill(), border, _radius, now.borderWidth);
    painter.setPen(now.text());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace orvex

#include "moc_transcript_chip.cpp"
