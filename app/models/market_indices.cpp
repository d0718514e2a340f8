/*
 * Reads the index board from JSON, from category to quote to sparkline points, and supplies the
 * texts for the pulse ranges. Strictness differs by level: a malformed list of indices throws,
 * while a malformed sparkline or point is left out and the rest of the quote survives.
 */
#include "app/models/market_indices.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

#include <cmath>

namespace orvex {

MarketIndexQuote MarketIndexQuote::fromJson(const boost::json::object &json)
{
    MarketIndexQuote quote;
    quote.symbol = json::textOr(json, "symbol");
    // Without a name the quote shows its symbol.
    quote.name = firstText(json, {"name", "symbol"}).value_or(QString());
    quote.price = json::number(json, "price");
    quote.changePercent = firstNumber(json, {"change_percent", "changePercent"});
    quote.dayLow = json::number(json, "day_low");
    quote.dayHigh = json::number(json, "day_high");
    quote.yearLow = json::number(json, "year_low");
    quote.yearHigh = json::number(json, "year_high");
    quote.avg50 = json::number(json, "avg_50");
    quote.avg200 = json::number(json, "avg_200");
    // The three series are parsed independently, so one that is missing or not a list is merely
    // empty.
    quote.sparkline = parseSparkline(json::find(json, "sparkline"));
    quote.sparkline1m = parseSparkline(json::find(json, "sparkline_1m"));
    quote.sparkline1y = parseSparkline(json::find(json, "sparkline_1y"));
    return quote;
}

QList<IndexClosePoint> MarketIndexQuote::parseSparkline(const boost::json::value *value)
{
    QList<IndexClosePoint> points;
    for (const json::Object *point : json::objectElements(value)) {
        const json::Value *date = json::find(*point, "date");
        const json::Value *close = json::find(*point, "close");
        // The type checks must precede the reads below, because `get_string` and `to_number` throw
        // on a value of another kind.
        if (!date || !date->is_string() || !close || !close->is_number())
            continue;
        const double value = close->to_number<double>();
        // Points that are not finite are skipped, which leaves the series shorter rather than
        // holding a gap.
        if (std::isfinite(value))
            points.append({json::toQString(date->get_string()), value});
    }
    return points;
}

MarketIndexCategory MarketIndexCategory::fromJson(const boost::json::object &json)
{
    // `Fails` makes an "indices" of another type throw; a missing one still gives an empty
    // category, and quotes without a symbol are dropped.
    return {json::textOr(json, "name"),
        json::symbolRows<MarketIndexQuote>(json, "indices", json::NonList::Fails)};
}

QList<PulseRange> pulseRanges()
{
    // Shortest range first; a new enumerator has to be added here as well as to the switches
    // below.
    return {PulseRange::m1, PulseRange::m6, PulseRange::y1};
}

QString pulseRangeLabel(PulseRange range)
{
    switch (range) {
    case PulseRange::m1:
        return QStringLiteral("1M");
    case PulseRange::m6:
        return QStringLiteral("6M");
    // The last range leaves the switch for the return after it, so every path returns a text.
    case PulseRange::y1:
        break;
    }
    return QStringLiteral("1Y");
}

QString pulseRangeCode(PulseRange range)
{
    // Derived from the label, "6M" giving "6m", so rewording a label also changes the code.
    return pulseRangeLabel(range).toLower();
}

QString pulseRangeDescription(PulseRange range)
{
    switch (range) {
    case PulseRange::m1:
        return QStringLiteral("1-month daily closes");
    case PulseRange::m6:
        return QStringLiteral("6-month weekly closes");
    case PulseRange::y1:
        // Only the one-month range is described as daily; the two longer ones are weekly.
        break;
    }
    return QStringLiteral("1-year weekly closes");
}

} // namespace orvex
