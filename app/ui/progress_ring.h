#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QWidget>

class QVariantAnimation;

namespace orvex {

// An indeterminate progress ring: a three-quarter arc turned by `turn` (0 to 1) in `box`.
ORVEX_APP_EXPORT void paintProgressRing(
    QPainter &painter, const QRectF &box, qreal turn, const QColor &color, qreal stroke);

// The ring as a widget of `size` by `size`, turning once a second while it is visible.
class ORVEX_APP_EXPORT ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int size, qreal stroke, ColorGetter color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal _stroke;
    ColorGetter _color;
    QVariantAnimation *_spin;
};

} // namespace orvex
