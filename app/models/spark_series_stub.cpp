// Stand-in until the series reader lands; delete this file then.
#include "app/models/spark_series.h"

namespace orvex {

SparkSeries SparkSeries::fromJson(const json::Value &)
{
    return {};
}

} // namespace orvex
