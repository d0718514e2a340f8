#pragma once

#include "app/app_export.h"

#include <QImage>

namespace orvex {

// The OrvexTolvin logo, 336 pixels square (a 168-point mark on a 2x screen). Its pixels ship
// premultiplied and uncompressed inside the library, so the first drawing of the splash decodes
// nothing. Null only when the library was built without them.
ORVEX_APP_EXPORT const QImage &brandMark();

} // namespace orvex
