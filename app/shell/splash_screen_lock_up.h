#pragma once

#include "app/app_export.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvex {

// "Connected" once the content has settled, until then the promise of it.
ORVEX_APP_EXPORT QString splashStatusLine(bool connected);

// The brand mark, loaded once from the application's assets.
ORVEX_APP_EXPORT const QImage &splashLogo();

// Draws the brand lock-up centred in `area` as it stands at flight time `seconds`: the dimming
// behind it, the logo in its halo, the wordmark and the status line.
ORVEX_APP_EXPORT void paintSplashLockUp(
    QPainter &painter, const QRectF &area, double seconds, bool connected);

} // namespace orvex
