#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// One close of an index sparkline; the date stays as the backend wrote it.
struct ORVEX_APP_EXPORT IndexClosePoint {
    QString date;
    double close = 0;
};

struct ORVEX_APP_EXPORT MarketIndexQuote {
    QString symbol;
    QString name;
    std::optional<double> price;
    std::optional<double> changePercent;
    std::optional<double> dayLow;
    std::optional<double> dayHigh;
    std::optional<double> yearLow;
    std::optional<double> yearHigh;
    std::optional<double> avg50;
    std::optional<double> avg200;
    QList<IndexClosePoint> sparkline;
    QList<IndexClosePoint> sparkline1m;
    QList<IndexClosePoint> sparkline1y;

    // Throws json::JsonTypeError when "symbol" or "name" is not text.
    static MarketIndexQuote fromJson(const boost::json::object &json);
    // The points whose "date" is text and whose "close" is a finite JSON number, in order.
    static QList<IndexClosePoint> parseSparkline(const boost::json::value *value);
};

// One group of the index board.
struct ORVEX_APP_EXPORT MarketIndexCategory {
    QString name;
    QList<MarketIndexQuote> indices;

    // Throws json::JsonTypeError when "indices" is not a list of objects or a text is not text.
    static MarketIndexCategory fromJson(const boost::json::object &json);
};

// The range choice of the market pulse card.
enum class PulseRange { m1, m6, y1 };

inline constexpr PulseRange defaultPulseRange = PulseRange::m6;
ORVEX_APP_EXPORT QList<PulseRange> pulseRanges();
ORVEX_APP_EXPORT QString pulseRangeLabel(PulseRange range);
ORVEX_APP_EXPORT QString pulseRangeCode(PulseRange range);
ORVEX_APP_EXPORT QString pulseRangeDescription(PulseRange range);

} // namespace orvex
