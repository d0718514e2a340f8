/*
 * Gives a card a blurred, translucent drop shadow shifted 4 px down, replacing the graphics effect
 * it had before.
 */
#include "app/ui/popover_shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace orvex {

void addPopoverShadow(QWidget *card)
{
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 60));
    card->setGraphicsEffect(shadow);
}

} // namespace orvex
