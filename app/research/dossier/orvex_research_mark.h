#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QWidget>

namespace orvex {

// A small rounded square or round dot in one palette colour, read when it paints.
class ORVEX_APP_EXPORT OrvexResearchMark : public QWidget {
    Q_OBJECT
public:
    OrvexResearchMark(ColorGetter color, int size, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorGetter _color;
    qreal _radius;
};

} // namespace orvex
