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

// A box filled with an opaque colour, known to cover every pixel of itself: when it is scrolled,
// the pixels already painted are moved instead of everything under it being painted again.
ORVEX_APP_EXPORT FilledBox *opaqueFilledBox(ColorGetter fill);

} // namespace orvex
