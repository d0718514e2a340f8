/*
 * Pins a filled box, without a bottom rule, to one pixel.
 */
#include "app/ui/hairline.h"

#include "app/ui/palette.h"

namespace orvex {

Hairline::Hairline(QWidget *parent) : FilledBox(line, nullptr, parent)
{
    setFixedHeight(1);
}

} // namespace orvex

#include "moc_hairline.cpp"
