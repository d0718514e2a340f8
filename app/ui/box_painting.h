#pragma once

#include "app/app_export.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace orvex {

// A rounded box with a hairline drawn inside its edge; a transparent border draws none.
ORVEX_APP_EXPORT void paintBox(QPainter &painter, const QRectF &rect, const QColor &fill,
    const QColor &border, qreal radius, qreal borderWidth = 1);
// The standard card frame: `surface`, a 1 px `lineStrong` border, radius 4, no shadow.
ORVEX_APP_EXPORT void paintCardDecoration(QPainter &painter, const QRectF &rect);

} // namespace orvex
