/*
 * Gives the wall cards their tappable surface and the plain layouts they are built from. The
 * surface keeps flags for hover, press and keyboard focus, which its event handlers set and its
 * paint handler turns into a tint. An empty callback switches off cursor, focus, tint and
 * activation together, so one class serves clickable and static cards.
 */
#include "app/shared/wall_card_parts.h"
#include "app/shared/wall_cards.h"

#include "app/ui/box_painting.h"
#include "app/ui/palette.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvex {

WallTapSurface::WallTapSurface(QWidget *child, QMargins padding, std::function<void()> onTap,
    std::optional<qreal> inkRadius, bool decorated, QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap)), _inkRadius(inkRadius), _decorated(decorated)
{
    QVBoxLayout *layout = bareColumn(this);
    layout->setContentsMargins(padding);
    layout->addWidget(child);
    if (_onTap) {
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the surface, but a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }
}

void WallTapSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_decorated)
        paintCardDecoration(painter, QRectF(rect()));
    if (_onTap && _inkRadius && (_hovered || _pressed || _keyboardFocus)) {
        QColor tint = ink();
        // Press outranks hover and keyboard focus, which share the lighter tint. It goes over the
        // decoration, and the child then paints on top of both.
        tint.setAlphaF(_pressed ? 0.08 : 0.04);
        paintBox(painter, QRectF(rect()), tint, Qt::transparent, *_inkRadius);
    }
}

void WallTapSurface::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void WallTapSurface::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void WallTapSurface::mousePressEvent(QMouseEvent *event)
{
    // The base handler ignores the event, so Qt offers it to the parent; a left press handled here
    // stays here.
    if (!_onTap || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _pressed = true;
    update();
}

void WallTapSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_onTap || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that took the press, even from outside. On a 200 by 80
    // surface, letting go at (210, 40) clears the press without a tap.
    const bool inside = rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    // The flags are already reset when the callback runs.
    if (inside)
        _onTap();
}

void WallTapSurface::keyPressEvent(QKeyEvent *event)
{
    const bool activates = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space;
    if (_onTap && activates)
        return _onTap();
    QWidget::keyPressEvent(event);
}

QHBoxLayout *bareRow(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

QVBoxLayout *bareColumn(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

void WallTapSurface::focusInEvent(QFocusEvent *event)
{
    _keyboardFocus
        = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void WallTapSurface::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

void fillWith(QWidget *outer, QWidget *inner)
{
    // `outer` must not have a layout yet: Qt does not install a second one.
    bareColumn(outer)->addWidget(inner);
}

WallCardFrame::WallCardFrame(QWidget *child, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    fillWith(this, new WallTapSurface(child, QMargins(12, 12, 12, 12), std::move(onTap), 4, true));
}

} // namespace orvex

#include "moc_wall_card_parts.cpp"
#include "moc_wall_cards.cpp"
