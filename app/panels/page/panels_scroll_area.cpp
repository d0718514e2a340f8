#include "app/panels/page/panels_scroll_area.h"

#include <QScrollArea>

namespace orvex {

QScrollArea *panelsScrollArea(const QString &key, QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Placing the content turns its background filling on.
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace orvex
