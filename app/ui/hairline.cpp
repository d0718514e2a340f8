#include "app/ui/hairline.h"

#include "app/ui/palette.h"

#include <QPainter>

namespace orvex {

Hairline::Hairline(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), line());
}

} // namespace orvex
