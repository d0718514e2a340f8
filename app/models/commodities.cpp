/*
 * Reads a commodities answer into categories of quotes and benchmark price series.
 * CommoditiesSnapshot::fromJson is the entry point: categories build their quotes through the
 * shared record helpers, while benchmarks go through parseBenchmark, which skips unusable points
 * and returns the rest in day order. A benchmark without a symbol is left out and does not fail
 * the answer.
 */
#include "app/models/commodities.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

#include <algorithm>

namespace orvex {

CommodityQuote CommodityQuote::fromJson(const boost::json::object &json)
{
    CommodityQuote quote;
    quote.symbol = tickerSymbol(json::textOr(json, "symbol"));
    // The fallback is the "symbol" text looked up in the JSON again, not the value tickerSymbol
    // produced above.
    quote.name = firstText(json, {"name", "symbol"}).value_or(QString());
    quote.category = json::textOr(json, "category");
    quote.tradeMonth = firstText(json, {"trade_month", "tradeMonth"});
    quote.currency = json::text(json, "currency");
    quote.exchange = json::text(json, "exchange");
    quote.price = json::number(json, "price");
    quote.change = json::number(json, "change");
    quote.changePercent = firstNumber(json, {"change_percent", "changePercent"});
    quote.unit = nonEmptyString(json::find(json, "unit"));
    quote.dayLow = json::number(json, "day_low");
    quote.dayHigh = json::number(json, "day_high");
    quote.yearLow = json::number(json, "year_low");
    quote.yearHigh = json::number(json, "year_high");
    quote.priceAvg50 = json::number(json, "price_avg_50");
    quote.priceAvg200 = json::number(json, "price_avg_200");
    quote.shortName = nonEmptyString(json::find(json, "short_name"));
    return quote;
}

CommodityCategory CommodityCategory::fromJson(const boost::json::object &json)
{
    return {json::textOr(json, "name"),
        json::symbolRows<CommodityQuote>(json, "commodities", json::NonList::Fails)};
}

std::optional<CommodityBenchmark> parseBenchmark(const boost::json::object &json)
{
    CommodityBenchmark benchmark {tickerSymbol(json::textOr(json, "symbol")), {}};
    // Checked before the series is read, so nothing is parsed for a benchmark that the snapshot
    // will leave out.
    if (benchmark.symbol.isEmpty())
        return std::nullopt;
    for (const json::Object *point : json::objectElements(json::find(json, "series"))) {
        const json::Value *date = json::find(*point, "date");
        const std::optional<double> close = json::number(*point, "close");
        // A point needs both a date text and a close, or it is skipped alone and the rest of the
        // series is kept. The close is tested for presence, so 0 is a valid price.
        if (!date || !date->is_string() || !close)
            continue;
        // The calendar day as written for a text without a zone, the UTC day for one with a zone.
        if (const std::optional<QDateTime> parsed = parseDateTime(date))
            benchmark.series.append({QDateTime(parsed->date(), QTime(0, 0), Qt::UTC), *close});
    }
    // Every date is now midnight UTC, so points sent for 09:00 and 18:30 of one day compare as
    // equal. Both stay in the series, and the stable sort keeps them in the order they were sent.
    std::stable_sort(benchmark.series.begin(), benchmark.series.end(),
        [](const BenchmarkPoint &a, const BenchmarkPoint &b) { return a.date < b.date; });
    return benchmark;
}

CommoditiesSnapshot CommoditiesSnapshot::fromJson(const boost::json::object &json)
{
    CommoditiesSnapshot snapshot;
    snapshot.categories = json::recordsOf<CommodityCategory>(json, "categories");
    for (const json::Object *element : json::objectElements(json::find(json, "benchmarks"))) {
        if (std::optional<CommodityBenchmark> benchmark = parseBenchmark(*element))
            snapshot.benchmarks.append(std::move(*benchmark));
    }
    // Only a time that parses is stored, converted to UTC; otherwise asOf keeps the value a new
    // snapshot starts with.
    if (const std::optional<QDateTime> asOf = parseDateTime(json::find(json, "as_of")))
        snapshot.asOf = asOf->toUTC();
    return snapshot;
}

} // namespace orvex
