#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QWidget>

namespace orvex {

// A box painted in one palette colour, with an optional 1-pixel rule along its bottom edge.
// The colours are read at paint time, so the box follows the display mode.
class ORVEX_APP_EXPORT FilledBox : public QWidget {
    Q_OBJECT
public:
    explicit FilledBox(
        ColorGetter fill, ColorGetter bottomRule = nullptr, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorGetter _fill;
    ColorGetter _bottomRule;
};

// The content of a scrolled list that grows at its end, filled with an opaque colour: scrolled,
// it moves the pixels it painted instead of having everything under it painted again, and
// grown, it paints only what it newly shows.
ORVEX_APP_EXPORT FilledBox *scrolledListContent(ColorGetter fill);

} // namespace orvex
