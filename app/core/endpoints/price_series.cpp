/*
 * Turns the parallel lists of a chart answer into price points, skipping rows it cannot use, and
 * puts them in date order.
 */
#include "app/core/endpoints/price_series.h"

#include "app/core/json_read.h"
#include "app/models/date_text.h"

#include <algorithm>

namespace orvex::endpoints {

QList<PricePoint> sortedByDate(QList<PricePoint> points)
{
    // A stable sort keeps points with equal dates in the order they came in.
    std::stable_sort(points.begin(), points.end(),
        [](const PricePoint &a, const PricePoint &b) { return a.date() < b.date(); });
    return points;
}

QList<PricePoint> chartPoints(const boost::json::object &answer)
{
    const auto list = [&answer](std::string_view key) -> const boost::json::array & {
        // Static, because the lambda returns a reference that must outlive the call.
        static const boost::json::array none;
        const boost::json::value *value = json::find(answer, key);
        if (!value)
            return none;
        if (!value->is_array())
            throw json::JsonTypeError(key, "a list");
        return value->get_array();
    };
    const boost::json::array &labels = list("labels");
    const boost::json::array &prices = list("prices");
    const boost::json::array &volumes = list("volumes");
    QList<PricePoint> points;
    // The shorter list sets the end: 5 labels with 3 prices read only the first 3 rows.
    for (std::size_t i = 0; i < labels.size() && i < prices.size(); ++i) {
        const std::optional<double> price = json::number(&prices[i]);
        if (!price || !labels[i].is_string())
            continue;
        const QString label = json::toQString(labels[i].get_string());
        if (!readDateTimeText(label))
            continue;
        // A short volume list does not drop the point; it is only left without a volume.
        points.append(PricePoint(label, *price,
            i < volumes.size() ? json::number(&volumes[i]) : std::optional<double>()));
    }
    return sortedByDate(std::move(points));
}

} // namespace orvex::endpoints
