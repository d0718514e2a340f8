#pragma once

#include "app/app_export.h"
#include "app/models/price_point.h"

#include <QList>
#include <boost/json/object.hpp>

namespace orvex::endpoints {

// The points ordered by their date text (ISO dates sort chronologically).
ORVEX_APP_EXPORT QList<PricePoint> sortedByDate(QList<PricePoint> points);

// The points of a chart answer: "labels" (dates) with "prices" and "volumes" at the same places,
// in date order; a point without a readable date or price is left out, a key that is not a list
// throws JsonTypeError.
ORVEX_APP_EXPORT QList<PricePoint> chartPoints(const boost::json::object &answer);

} // namespace orvex::endpoints
