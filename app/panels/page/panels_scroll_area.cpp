/*
 * Wraps content in the shared plain scroll area, names it by key and turns off its horizontal
 * scroll bar.
 */
#include "app/panels/page/panels_scroll_area.h"

#include "app/ui/plain_scroll_area.h"

#include <QScrollArea>

namespace orvex {

QScrollArea *panelsScrollArea(const QString &key, QWidget *content)
{
    QScrollArea *scroll = plainScrollArea(content);
    scroll->setObjectName(key);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace orvex
