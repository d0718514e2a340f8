/*
 * Paints a labelled push button and a square icon button on top of QAbstractButton, which supplies
 * the click handling. Colours are kept as getters and called during painting, so a setter that
 * changes only colours just asks for a repaint, while one that affects the size tells the layout.
 * sizeHint and paintEvent both use leadingWidth, so the room reserved in front of the label is the
 * room painted there. A leading widget takes precedence over a glyph.
 */
#include "app/ui/kit_button.h"

#include "app/ui/box_painting.h"
#include "app/ui/material_icons.h"
#include "app/ui/progress_ring.h"
#include "app/ui/text_style.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kLabelStyle {12, 600};
constexpr int kGlyphGap = 4;

// Has the form of a palette getter, so a missing fill or border needs no null check when painting.
QColor transparent()
{
    return Qt::transparent;
}

} // namespace

KitButton::KitButton(Kind kind, const QString &label, QWidget *parent)
    : QAbstractButton(parent),
      _kind(kind),
      _background(kind == Kind::filled ? &accent : &transparent),
      _foreground(kind == Kind::filled ? &onAccent
              : kind == Kind::text     ? &accent
                                       : &ink),
      _border(kind == Kind::outlined ? &lineStrong : &transparent)
{
    setText(label);
    setFont(textFont(kLabelStyle));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitButton::setColors(ColorGetter background, ColorGetter foreground)
{
    _background = background;
    _foreground = foreground;
    update();
}

void KitButton::setForeground(ColorGetter foreground)
{
    _foreground = foreground;
    update();
}

void KitButton::setBorderColor(ColorGetter border)
{
    _border = border;
    update();
}

void KitButton::setGlyph(char32_t codePoint, qreal size)
{
    _glyph = codePoint;
    _glyphSize = size;
    updateGeometry();
}

void KitButton::setLeadingWidget(QWidget *widget)
{
    // The glyph is dropped here for good, unlike in setBusy, which leaves it stored.
    _glyph = 0;
    _leading = widget;
    // Changing the parent hides a widget, so show() has to come after this.
    widget->setParent(this);
    // Presses on the widget must reach the button beneath it.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->show();
    updateGeometry();
}

void KitButton::setBusy(bool busy)
{
    if (busy == _busy)
        return;
    _busy = busy;
    // The ring is made on the first change to busy, then hidden and shown again as needed.
    if (!_spinner) {
        _spinner = new ProgressRing(12, 2, _foreground, this);
        _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The glyph is kept while the ring shows, so it comes back as it was.
    _leading = busy ? _spinner : nullptr;
    _spinner->setVisible(busy);
    updateGeometry();
    update();
}

void KitButton::setFixedButtonHeight(int height)
{
    _height = height;
    updateGeometry();
}

QSize KitButton::sizeHint() const
{
    const int padding = _kind == Kind::text ? 6 : 10;
    qreal width = QFontMetricsF(font()).horizontalAdvance(text()) + 2 * padding;
    width += leadingWidth();
    // Rounded up so that a fractional text width is not cut off. For an outlined button with a
    // label 41.3 wide and a glyph of 14, 41.3 + 20 + 18 = 79.3 gives 80.
    return {int(std::ceil(width)), _height};
}

void KitButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = _background();
    const QColor foreground = isEnabled() ? _foreground() : muted();
    if (_hovered && isEnabled()) {
        QColor overlay = foreground;
        overlay.setAlphaF(0.08f);
        // With no fill to shade, the hover shows as the foreground at 8 percent. A light fill gets
        // darker by the factor 106; a dark one gets lighter, since darker() brightens for factors
        // below 100.
        fill = fill.alpha() == 0 ? overlay : fill.darker(fill.lightness() > 128 ? 106 : 94);
    }
    paintBox(painter, QRectF(rect()), fill, _border(), 3);
    painter.setPen(foreground);
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    const qreal content = textWidth + leadingWidth();
    // Centres the leading part and the label as one block. At width 80 with content of 59.3,
    // painting starts at 10.35.
    qreal x = (width() - content) / 2;
    if (_leading) {
        // The child paints itself; it is only moved here, because its place depends on the current
        // width and label.
        _leading->move(int(x), (height() - _leading->height()) / 2);
        x += _leading->width() + kGlyphGap;
    } else if (_glyph) {
        painter.setFont(materialIconFont(_glyphSize));
        painter.drawText(
            QRectF(x, 0, _glyphSize, height()), Qt::AlignCenter, materialGlyph(_glyph));
        x += _glyphSize + kGlyphGap;
    }
    painter.setFont(font());
    painter.drawText(
        QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

qreal KitButton::leadingWidth() const
{
    if (_leading)
        return _leading->width() + kGlyphGap;
    return _glyph ? _glyphSize + kGlyphGap : 0;
}

void KitButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    // The hover tint is chosen in paintEvent, so the changed flag needs a repaint to show.
    update();
    QAbstractButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

KitIconButton::KitIconButton(char32_t codePoint, ColorGetter color, QWidget *parent)
    : QAbstractButton(parent), _glyph(codePoint), _color(color)
{
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
}

void KitIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The tint is painted before the glyph so that it lies behind it; otherwise the button has no
    // background.
    if (underMouse()) {
        QColor hover = ink();
        hover.setAlphaF(0.06f);
        paintBox(painter, QRectF(rect()), hover, Qt::transparent, 3);
    }
    painter.setFont(materialIconFont(16));
    painter.setPen(_color());
    painter.drawText(rect(), Qt::AlignCenter, materialGlyph(_glyph));
}

} // namespace orvex

#include "moc_kit_button.cpp"
