#include "app/core/endpoints/price_series.h"

#include <algorithm>

namespace orvex::endpoints {

QList<PricePoint> sortedByDate(QList<PricePoint> points)
{
    std::stable_sort(points.begin(), points.end(),
        [](const PricePoint &a, const PricePoint &b) { return a.date() < b.date(); });
    return points;
}

} // namespace orvex::endpoints
