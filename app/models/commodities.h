#pragma once

#include "app/app_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// One futures contract of the commodity board.
struct ORVEX_APP_EXPORT CommodityQuote {
    QString symbol;
    QString name;
    QString category;
    std::optional<QString> tradeMonth;
    std::optional<QString> currency;
    std::optional<QString> exchange;
    std::optional<double> price;
    std::optional<double> change;
    std::optional<double> changePercent;
    std::optional<QString> unit;
    std::optional<double> dayLow;
    std::optional<double> dayHigh;
    std::optional<double> yearLow;
    std::optional<double> yearHigh;
    std::optional<double> priceAvg50;
    std::optional<double> priceAvg200;
    std::optional<QString> shortName;

    // Throws json::JsonTypeError when a text key holds another JSON type.
    static CommodityQuote fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT CommodityCategory {
    QString name;
    QList<CommodityQuote> commodities;

    // Throws json::JsonTypeError when "commodities" is not a list of objects or a text is not
    // text.
    static CommodityCategory fromJson(const boost::json::object &json);
};

// One daily close of a benchmark; `date` is UTC midnight of the close's calendar day.
struct ORVEX_APP_EXPORT BenchmarkPoint {
    QDateTime date;
    double close = 0;
};

struct ORVEX_APP_EXPORT CommodityBenchmark {
    QString symbol; // never empty
    QList<BenchmarkPoint> series; // oldest first
};

// A benchmark with its readable points sorted; nothing when the symbol is blank. Throws
// json::JsonTypeError when the symbol is not text.
ORVEX_APP_EXPORT std::optional<CommodityBenchmark> parseBenchmark(const boost::json::object &json);

// The commodity board with its benchmark series.
struct ORVEX_APP_EXPORT CommoditiesSnapshot {
    QList<CommodityCategory> categories;
    QList<CommodityBenchmark> benchmarks;
    std::optional<QDateTime> asOf; // UTC

    static CommoditiesSnapshot fromJson(const boost::json::object &json);
};

} // namespace orvex
