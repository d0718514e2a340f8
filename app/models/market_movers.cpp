/*
 * Reads the market movers response: three lists of stock rows, when they were updated, and which
 * sections are expanded. The lists share one row reader, and a row can be turned into the general
 * stock type for code that works with quotes. A list key of the wrong type reads as empty, but a
 * wrong element inside a list throws and no data is returned.
 */
#include "app/models/market_movers.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

namespace orvex {

namespace {

QSet<QString> expandedSectionsOf(const json::Object &json)
{
    constexpr std::string_view key = "expanded_sections";
    QSet<QString> sections;
    const json::Value *value = json::find(json, key);
    // A missing key means no expanded sections, whereas a present value that is not a list throws
    // below.
    if (!value)
        return sections;
    if (!value->is_array())
        throw json::JsonTypeError(key, "a list");
    // Elements of any JSON type are taken in their text form, and repeated ones collapse in the
    // set.
    for (const json::Value &element : value->get_array())
        sections.insert(textForm(element));
    return sections;
}

} // namespace

MoverStock MoverStock::fromJson(const boost::json::object &json)
{
    MoverStock row;
    row.symbol = json::textOr(json, "symbol");
    // The symbol stands in when no name is sent.
    row.name = firstText(json, {"name", "symbol"}).value_or(QString());
    row.price = json::number(json, "price");
    row.change = json::number(json, "change");
    // Two spellings of the key are accepted, the one with an underscore tried first.
    row.changePercent = firstNumber(json, {"change_percent", "changePercent"});
    row.volume = json::number(json, "volume");
    row.marketCap = firstNumber(json, {"market_cap", "marketCap"});
    return row;
}

Stock MoverStock::toStock() const
{
    // Market cap is not passed on either; a caller that needs it must keep the row.
    return Stock({.symbol = symbol,
        .name = name,
        .price = price,
        .change = change,
        .changePercent = changePercent});
}

MoversData MoversData::fromJson(const boost::json::object &json)
{
    MoversData data;
    // Rows with an empty symbol are dropped from each list, so its size can be smaller than the
    // list sent.
    data.gainers = json::symbolRows<MoverStock>(json, "gainers", json::NonList::ReadsEmpty);
    data.losers = json::symbolRows<MoverStock>(json, "losers", json::NonList::ReadsEmpty);
    data.mostActive = json::symbolRows<MoverStock>(json, "most_active", json::NonList::ReadsEmpty);
    data.lastUpdated = json::text(json, "last_updated");
    data.minMarketCap = json::number(json, "min_market_cap");
    data.expandedSections = expandedSectionsOf(json);
    data.hasSavedExpandedState = json::isTrue(json, "has_saved_expanded_state");
    data.canPersistExpandedState = json::isTrue(json, "can_persist_expanded_state");
    return data;
}

} // namespace orvex
