/*
 * Turns JSON answers about a company's peers and their live quotes into value objects, then joins
 * the two. A peers answer becomes a CompanyPeersData and a quotes answer a PeerQuotes map, and
 * applyQuotes looks up each peer's symbol in that map. The join yields a new object and leaves the
 * old one as it was, so a caller can tell from an empty result that nothing needs replacing.
 */
#include "app/models/company_peers.h"

#include "app/models/reading_rules.h"

#include <utility>

namespace orvex {

CompanyPeer::CompanyPeer(Fields fields) : m(std::move(fields))
{
}

CompanyPeer CompanyPeer::fromJson(const json::Object &object)
{
    const QString symbol = symbolAt(object, {"symbol", "peer_symbol", "ticker"});
    // Trimming comes before the emptiness test below, so a name of only blanks also falls back to
    // the symbol.
    const QString name = firstText(object, {"company_name", "peer_company_name", "name"})
                             .value_or(QString())
                             .trimmed();
    return CompanyPeer({
        .symbol = symbol,
        .name = name.isEmpty() ? symbol : name,
        .marketCap = firstNumber(object, {"market_cap", "marketCap", "mktCap"}),
        .price = json::number(object, "price"),
        .change = json::number(object, "change"),
        .changePercent
        = firstNumber(object, {"change_percent", "changePercent", "change_percentage"}),
        .priceCagr = firstNumber(object, {"price_cagr", "priceCagr", "cagr"}),
        .peRatio = firstNumber(object, {"pe_ratio", "peRatio", "pe"}),
    });
}

PeerQuote::PeerQuote(Fields fields) : m(fields)
{
}

PeerQuote PeerQuote::fromJson(const json::Object &object)
{
    return PeerQuote({
        .price = json::number(object, "price"),
        .change = json::number(object, "change"),
        .changePercent = json::number(object, "change_percent"),
        .marketCap = json::number(object, "market_cap"),
    });
}

PeerQuotes::PeerQuotes(QMap<QString, PeerQuote> quotes) : _quotes(std::move(quotes))
{
}

PeerQuotes PeerQuotes::fromJson(const json::Object &object)
{
    // The value is dropped; the call is made for its type check, which throws when the flag is not
    // a boolean.
    json::boolean(object, "market_open");
    QMap<QString, PeerQuote> quotes;
    if (const json::Object *bySymbol = json::objectAt(object, "quotes")) {
        for (const auto &entry : *bySymbol) {
            if (entry.value().is_object()) {
                // Keys are normalised because applyQuotes finds peers by exact match; if two keys
                // normalise to the same symbol, the later one replaces the earlier.
                quotes.insert(tickerSymbol(json::toQString(entry.key())),
                    PeerQuote::fromJson(entry.value().get_object()));
            }
        }
    }
    return PeerQuotes(std::move(quotes));
}

CompanyPeersData::CompanyPeersData(Fields fields) : m(std::move(fields))
{
}

CompanyPeersData CompanyPeersData::fromJson(const json::Object &object)
{
    const json::Object &payload = payloadOf(object);
    QList<CompanyPeer> peers;
    for (const json::Object *element : json::objects(payload, "peers")) {
        CompanyPeer peer = CompanyPeer::fromJson(*element);
        // Quotes are matched by symbol, so a peer without one is left out.
        if (!peer.symbol().isEmpty())
            peers.append(std::move(peer));
    }
    return CompanyPeersData({
        .symbol = symbolAt(object, {"symbol"}),
        .status = statusWord(object),
        .confirmedEmpty = json::isTrue(payload, "confirmed_empty"),
        .peers = std::move(peers),
        .asOf = firstText(object, {"source_timestamp", "as_of"}),
    });
}

std::optional<CompanyPeersData> CompanyPeersData::applyQuotes(const PeerQuotes &quotes) const
{
    bool changed = false;
    // A missing quoted figure never erases a known one, and an equal one does not count as a
    // change: 10 quoted over 10 leaves `changed` alone, 11 over 10 or over nothing sets it.
    const auto take = [&changed](std::optional<double> &field, std::optional<double> quoted) {
        if (quoted && quoted != field) {
            field = quoted;
            changed = true;
        }
    };
    Fields merged = m;
    for (CompanyPeer &peer : merged.peers) {
        const auto quote = quotes.quotes().constFind(peer.symbol());
        if (quote == quotes.quotes().constEnd())
            continue;
        // A peer has no setters, so it is rebuilt from a copy of its fields; name, priceCagr and
        // peRatio carry over.
        CompanyPeer::Fields fields = peer.fields();
        take(fields.price, quote->price());
        take(fields.change, quote->change());
        take(fields.changePercent, quote->changePercent());
        take(fields.marketCap, quote->marketCap());
        peer = CompanyPeer(std::move(fields));
    }
    if (!changed)
        return std::nullopt;
    return CompanyPeersData(std::move(merged));
}

} // namespace orvex
