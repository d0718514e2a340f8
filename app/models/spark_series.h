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

} // namespace orvex
