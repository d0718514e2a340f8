/*
 * Fills a widget with colours asked for at each paint, and builds the variant used as scrolled
 * content.
 */
#include "app/ui/filled_box.h"

#include <QPainter>

namespace orvex {

FilledBox::FilledBox(ColorGetter fill, ColorGetter bottomRule, QWidget *parent)
    : QWidget(parent), _fill(fill), _bottomRule(bottomRule)
{
}

void FilledBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _fill());
    if (_bottomRule)
        painter.fillRect(QRect(0, height() - 1, width(), 1), _bottomRule());
}

FilledBox *scrolledListContent(ColorGetter fill)
{
    auto *box = new FilledBox(fill);
    // Qt then erases nothing beneath the widget first, so `fill` must return a fully opaque
    // colour.
    box->setAttribute(Qt::WA_OpaquePaintEvent);
    box->setAttribute(Qt::WA_StaticContents);
    return box;
}

} // namespace orvex

#include "moc_filled_box.cpp"
