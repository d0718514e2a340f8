/*
 * Calls the stored callback when the left button is released inside the box.
 */
#include "app/shared/tap_box.h"

#include <QMouseEvent>

namespace orvex {

TapBox::TapBox(const Style &style, std::function<void()> onTap, QWidget *parent)
    : ToneBox(style, parent), _onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
}

void TapBox::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press is what makes Qt send the matching release to this widget.
    event->accept();
}

void TapBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

} // namespace orvex

#include "moc_tap_box.cpp"
