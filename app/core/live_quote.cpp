/*
 * Builds quotes from loosely typed JSON, lays them over a stock and hashes them for lookup.
 */
#include "app/core/live_quote.h"

namespace orvex {

namespace {

// An absent value mixes in a fixed number, so a missing volume and a volume of 0 normally hash
// apart.
size_t hashOf(const std::optional<double> &value, size_t seed)
{
    return value ? ::qHash(*value, seed) : ::qHash(0x9e3779b9u, seed);
}

} // namespace

LiveQuote LiveQuote::fromJson(QString symbol, const json::Object &quote)
{
    return LiveQuote({.symbol = std::move(symbol),
        .price = json::number(quote, "price"),
        .change = json::number(quote, "change"),
        .changePercent
        = json::number(json::firstPresent(quote, {"change_percentage", "changePercent"})),
        .volume = json::number(quote, "volume")});
}

Stock LiveQuote::applyTo(const Stock &stock) const
{
    const Stock moved = stock.copyWith({.price = m.price, .volume = m.volume});
    // One of the two day-move values is enough to take this path; with neither, the stock keeps
    // its own day move.
    return m.change || m.changePercent ? moved.withDayMove(m.change, m.changePercent) : moved;
}

size_t qHash(const LiveQuote &quote, size_t seed)
{
    seed = ::qHash(quote.symbol(), seed);
    // Each result seeds the next step, so the same number in price and in change gives different
    // hashes.
    for (const auto &value : {quote.price(), quote.change(), quote.changePercent(), quote.volume()})
        seed = hashOf(value, seed);
    return seed;
}

} // namespace orvex
