#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QWidget>

namespace orvex {

// A rounded group of controls framed by a `line` hairline, on `fill` (none: see-through). The
// colours are read when it paints.
class ORVEX_APP_EXPORT FramedGroup : public QWidget {
    Q_OBJECT
public:
    explicit FramedGroup(ColorGetter fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorGetter _fill;
    qreal _radius;
};

} // namespace orvex
