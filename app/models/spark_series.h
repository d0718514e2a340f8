#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace orvex {

// One day's intraday prices for a sparkline.
struct ORVEX_APP_EXPORT SparkSeries {
    QList<double> values;
    // Same length as values; nothing as soon as one kept point had no readable time.
    std::optional<QList<QDateTime>> times;
    std::optional<double> previousClose;

    // Reads the intraday chart answer; throws json::JsonTypeError for a mistyped "data" or
    // "timestamp".
    static SparkSeries fromJson(const json::Value &answer);
};

// The wall time a timestamp text begins with ("2024-03-07T09:30", seconds optional), in local
// time; any zone suffix is ignored. Nothing when the text does not begin so.
ORVEX_APP_EXPORT std::optional<QDateTime> parseSparkTime(const std::optional<QString> &text);

// Where the time falls in New York's regular session, 9:30 to 16:00, clamped to 0..1. A UTC
// time is moved to New York first; any other is read as New York wall time.
ORVEX_APP_EXPORT double sessionFraction(const QDateTime &time);

struct SparklineRange {
    double lowest = 0;
    double highest = 0;
};

// The lowest and highest of the values and the seed.
ORVEX_APP_EXPORT SparklineRange sparklineRange(const QList<double> &values, double seed);
// Higher prices nearer the top, with 2 pixels free above and below.
ORVEX_APP_EXPORT double sparklineY(const SparklineRange &range, double price, QSizeF size);
// The points to draw: placed by their times within the session when every value has one,
// otherwise spread evenly over the width.
ORVEX_APP_EXPORT QList<QPointF> sparklinePoints(const QList<double> &values, QSizeF size,
    const std::optional<QList<QDateTime>> &times, double baseline);
// The last value at or above the previous close (or the first value without one).
ORVEX_APP_EXPORT bool sparklineIsUp(
    const QList<double> &values, std::optional<double> previousClose);

} // namespace orvex
