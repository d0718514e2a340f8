#pragma once

#include "app/app_export.h"
#include "app/models/price_point.h"

#include <QList>

namespace orvex::endpoints {

// The points ordered by their date text (ISO dates sort chronologically).
ORVEX_APP_EXPORT QList<PricePoint> sortedByDate(QList<PricePoint> points);

} // namespace orvex::endpoints
