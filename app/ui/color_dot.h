#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QWidget>

namespace orvex {

// A filled round dot of the given diameter in a palette colour, read when it paints.
class ORVEX_APP_EXPORT ColorDot : public QWidget {
    Q_OBJECT
public:
    ColorDot(int diameter, ColorGetter color, QWidget *parent = nullptr);

    void setColor(ColorGetter color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorGetter _color;
};

} // namespace orvex
