/*
 * Turns the backend's indicator answer into series keyed by date. The reader resolves the
 * groupings under "indicators" first, then takes one list per period from each average group and
 * the "20:2" list from the bands. A grouping of the wrong type throws, while an average whose list
 * is missing or not an array just comes out empty.
 */
#include "app/models/technical_indicators.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

namespace orvex {

namespace {

// The object under `key`; missing reads as empty, any other type fails.
const json::Object &group(const json::Object &json, std::string_view key)
{
    const json::Value *value = json::find(json, key);
    if (!value)
        return json::objectOrEmpty(json, key);
    if (!value->is_object())
        throw json::JsonTypeError(key, "an object");
    return value->get_object();
}

DatedValues series(const json::Object &family, std::string_view period)
{
    DatedValues values;
    const json::Value *points = json::find(family, period);
    if (!points || !points->is_array())
        return values;
    for (const json::Value &element : points->get_array()) {
        if (!element.is_object())
            continue;
        const json::Object &point = element.get_object();
        const std::optional<QString> date = json::text(point, "date");
        const std::optional<double> value = json::number(point, "value");
        // A point lacking its date or a usable value is dropped, because a stored 0 would read as
        // a real average.
        if (date && value)
            values.set(*date, *value);
    }
    return values;
}

} // namespace

BollingerPoint BollingerPoint::fromJson(const boost::json::object &json)
{
    // Unlike the averages, a band point with a missing bound is kept and that bound reads as 0.
    return {json::textOr(json, "date"), json::number(json, "lower").value_or(0),
        json::number(json, "upper").value_or(0)};
}

TechnicalIndicatorsData TechnicalIndicatorsData::fromJson(const boost::json::object &json)
{
    const json::Object &indicators = group(json, "indicators");
    const json::Object &sma = group(indicators, "sma");
    const json::Object &ema = group(indicators, "ema");
    const json::Object &wma = group(indicators, "wma");
    const json::Object &bands = group(indicators, "bollinger");

    TechnicalIndicatorsData data;
    data.sma20 = series(sma, "20");
    data.sma50 = series(sma, "50");
    data.sma200 = series(sma, "200");
    data.ema12 = series(ema, "12");
    data.ema26 = series(ema, "26");
    data.wma20 = series(wma, "20");
    data.wma50 = series(wma, "50");
    data.wma200 = series(wma, "200");
    for (const json::Object *element : json::objects(bands, "20:2")) {
        const BollingerPoint point = BollingerPoint::fromJson(*element);
        // The date is the map key, so an undated point has nowhere to go.
        if (!point.date.isEmpty())
            data.bollinger.set(point.date, point);
    }
    return data;
}

} // namespace orvex
