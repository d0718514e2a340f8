#pragma once

#include "app/app_export.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace orvex {

// "Connected" once the content has settled, until then the promise of it.
ORVEX_APP_EXPORT QString splashStatusLine(bool connected);

// What the lock-up is drawn over: a tunnel, which it dims behind itself, or the plain night
// surface, where the dimming would change nothing and only cost a window-sized gradient.
enum class LockUpBackdrop { tunnel, plainSurface };

// Draws the brand lock-up centred in `area` as it stands at flight time `seconds`: the dimming
// behind it (over a tunnel), the logo in its halo, the wordmark and the status line.
ORVEX_APP_EXPORT void paintSplashLockUp(QPainter &painter, const QRectF &area, double seconds,
    bool connected, LockUpBackdrop backdrop = LockUpBackdrop::tunnel);

// Where, in `area`, the lock-up draws anything but the dimming, at any time.
ORVEX_APP_EXPORT QRectF splashLockUpBounds(const QRectF &area, bool connected);

} // namespace orvex
