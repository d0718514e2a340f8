#pragma once

#include "app/app_export.h"
#include "app/models/insertion_ordered_map.h"

#include <QString>
#include <boost/json.hpp>

namespace orvex {

// One point of the 20-period, two-deviation band.
struct ORVEX_APP_EXPORT BollingerPoint {
    QString date;
    double lower = 0;
    double upper = 0;

    // Throws json::JsonTypeError when "date" is present and not text.
    static BollingerPoint fromJson(const boost::json::object &json);
};

// Indicator values by date text, in the order the backend sent the dates.
using DatedValues = InsertionOrderedMap<double>;

// The moving averages and bands the backend computed for a price series.
struct ORVEX_APP_EXPORT TechnicalIndicatorsData {
    DatedValues sma20;
    DatedValues sma50;
    DatedValues sma200;
    DatedValues ema12;
    DatedValues ema26;
    DatedValues wma20;
    DatedValues wma50;
    DatedValues wma200;
    InsertionOrderedMap<BollingerPoint> bollinger;

    // Throws json::JsonTypeError when a grouping is not an object, the band series is not a
    // list, or a point's date is not text.
    static TechnicalIndicatorsData fromJson(const boost::json::object &json);
};

} // namespace orvex
