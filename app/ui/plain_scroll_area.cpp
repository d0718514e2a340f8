#include "app/ui/plain_scroll_area.h"

#include <QScrollArea>

namespace orvex {

QScrollArea *plainScrollArea(QWidget *content, bool resizable)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(resizable);
    scroll->viewport()->setAutoFillBackground(false);
    // Placing the content turns its background filling on.
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace orvex
