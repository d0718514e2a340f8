/*
 * Supplies the shared colours, small text helpers and two painted widgets for cards. Colours are
 * functions rather than stored values: the widgets keep the getters and call them on each paint,
 * so a repaint is enough to pick up a changed palette. The helpers return widgets without a
 * parent, which the caller has to place in a layout or delete.
 */
#include "app/shared/card_tone.h"

#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvex {

QColor toneBlueText()
{
    return pick(QColor(0x2563EB), QColor(0x60A5FA));
}
QColor toneBlueBackground()
{
    return pick(QColor(0xEFF6FF), QColor(0x14253D));
}
QColor toneBlueBorder()
{
    return pick(QColor(0x93C5FD), QColor(0x2F5A94));
}
QColor toneAmberText()
{
    return pick(QColor(0xD97706), QColor(0xFBBF24));
}
QColor toneOrangeText()
{
    return pick(QColor(0xEA580C), QColor(0xFB923C));
}
QColor toneOrangeBackground()
{
    return pick(QColor(0xFFF7ED), QColor(0x33200F));
}
QColor toneOrangeBorder()
{
    return pick(QColor(0xFDBA74), QColor(0x8A4A1C));
}
QColor toneNeutralText()
{
    return muted();
}
QColor toneNeutralBorder()
{
    return line();
}

// Replaces whatever opacity the colour had; ToneBox, by contrast, multiplies its own in.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor narrativeBackground()
{
    return withAlpha(faintTeal(), 0.5);
}
QColor narrativeBorder()
{
    return withAlpha(accent(), 0.2);
}

StyledText *wrappedText(const QString &text, const TextStyle &style, ColorGetter color, int lines)
{
    auto *shown = new StyledText(text, style, color);
    shown->setMaxLines(lines);
    return shown;
}

StyledText *cardHeading(const QString &text)
{
    return new StyledText(text, {13, 700, -0.2}, &ink);
}

QWidget *flowOf(const QList<QWidget *> &items, int spacing, int runSpacing)
{
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(holder, spacing, runSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    // Adding an item to the layout makes the holder its parent, so the items go when the holder
    // goes.
    for (QWidget *item : items)
        flow->addWidget(item);
    return holder;
}

namespace {
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 3.5;
} // namespace

// The text is drawn exactly as passed; upper-casing is up to the caller.
ToneBadge::ToneBadge(const QString &text, const CardTone &tone, qreal fontSize, QWidget *parent)
    : QWidget(parent), _text(text), _tone(tone), _font(textFont({fontSize, 700, 0.4}))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToneBadge::sizeHint() const
{
    const QFontMetricsF metrics(_font);
    // Rounded up so the last glyph isn't cut: an advance of 40.2 plus 16 of padding gives 57.
    return {int(std::ceil(metrics.horizontalAdvance(_text) + 2 * kPadX)),
        int(std::ceil(metrics.height() + 2 * kPadY))};
}

void ToneBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), _tone.background(), _tone.border(), 5);
    painter.setFont(_font);
    painter.setPen(_tone.text());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, _text);
}

ToneBox::ToneBox(const Style &style, QWidget *parent)
    : QWidget(parent), _style(style), _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(style.padding);
    _column->setSpacing(style.spacing);
}

void ToneBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = _style.fill();
    // Scales the fill's own opacity, so a fill at 0.5 with `fillOpacity` 0.5 paints at 0.25.
    fill.setAlphaF(fill.alphaF() * _style.fillOpacity);
    paintBox(painter, QRectF(rect()), fill,
        _style.border ? _style.border() : QColor(Qt::transparent), _style.radius);
}

} // namespace orvex

#include "moc_card_tone.cpp"
