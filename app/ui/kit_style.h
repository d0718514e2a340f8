#pragma once

#include "app/app_export.h"

#include <QProxyStyle>

namespace orvex {

// The standard style with the kit's scroll bars: a rounded thumb in the text colour over the
// surface, without arrows or a shaded groove. A thread or page that grows repaints its scroll
// bar at every growth, and the shaded groove cost more to paint than the text that grew.
class ORVEX_APP_EXPORT KitStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        QPainter *painter, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
        SubControl subControl, const QWidget *widget = nullptr) const override;
};

// Makes the kit's style the application's, once.
ORVEX_APP_EXPORT void installKitStyle();

} // namespace orvex
