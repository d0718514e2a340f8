/*
 * Reads the dashboard answer into cards and lists, and derives from it a signature for comparing
 * refreshes. DashboardData::fromJson walks the pinned, feed and rail parts and hands each
 * candidate card to DashboardCard::tryParse. Absent parts and unusable cards are left out, while a
 * mistyped text inside a card throws and ends the whole reading.
 */
#include "app/models/dashboard.h"

#include "app/models/reading_rules.h"

namespace orvex {

namespace {

// A null pointer, as for a missing key, and a value that is not an array both give an empty list.
QList<DashboardCard> cardList(const json::Value *value)
{
    QList<DashboardCard> cards;
    if (value == nullptr || !value->is_array())
        return cards;
    for (const json::Value &element : value->get_array()) {
        if (auto card = DashboardCard::tryParse(element))
            cards.append(std::move(*card));
    }
    return cards;
}

// Accepts a null object, so a missing "pinned" needs no check by the caller.
std::optional<DashboardCard> cardAt(const json::Object *object, std::string_view key)
{
    if (object == nullptr)
        return std::nullopt;
    const json::Value *value = json::find(*object, key);
    return value == nullptr ? std::nullopt : DashboardCard::tryParse(*value);
}

// A wrong type gives nothing here instead of throwing, so the card is skipped and the rest of the
// answer survives.
std::optional<QString> requiredName(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    if (value == nullptr || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return json::toQString(value->get_string());
}

} // namespace

std::optional<DashboardCard> DashboardCard::tryParse(const json::Value &value)
{
    if (!value.is_object())
        return std::nullopt;
    const json::Object &object = value.get_object();
    std::optional<QString> id = requiredName(object, "id");
    std::optional<QString> kind = requiredName(object, "kind");
    // Tested before the other texts are read: a card without an id or kind is skipped even if its
    // title is mistyped.
    if (!id || !kind)
        return std::nullopt;
    DashboardCard card;
    card.id = *id;
    card.kind = *kind;
    card.title = json::textOr(object, "title");
    card.link = json::textOr(object, "link");
    card.symbol = json::text(object, "symbol");
    card.body = json::text(object, "body");
    card.webUrl = json::text(object, "web_url");
    card.occurredAt = parseDateTime(json::text(object, "occurred_at").value_or(QString()));
    if (const json::Object *payload = json::objectAt(object, "payload"))
        card.payload = *payload;
    return card;
}

DashboardData DashboardData::fromJson(const json::Value &answer)
{
    if (!answer.is_object())
        throw json::JsonTypeError("dashboard", "object");
    const json::Object &object = answer.get_object();
    DashboardData data;
    data.asOf = json::text(object, "as_of");

    const json::Object *pinned = json::objectAt(object, "pinned");
    data.marketPulse = cardAt(pinned, "market_pulse");
    data.favoritesStrip = cardAt(pinned, "favorites_strip");
    data.feed = cardList(json::find(object, "feed"));
    if (const json::Object *rail = json::objectAt(object, "rail"))
        data.upcoming = cardList(json::find(*rail, "upcoming"));
    if (const json::Value *degraded = json::find(object, "degraded");
        degraded && degraded->is_array()) {
        for (const json::Value &name : degraded->get_array()) {
            if (name.is_string() && !name.get_string().empty())
                data.degraded.append(json::toQString(name.get_string()));
        }
    }

    // Works on a copy and drops only the top-level key; an "as_of" nested in a card still counts.
    // Members are serialized in stored order, so the same content with its keys reordered gives
    // another signature.
    json::Object withoutAsOf = object;
    withoutAsOf.erase("as_of");
    data.signature = json::toQString(boost::json::serialize(withoutAsOf));
    return data;
}

// A missing strip gives false, since it says nothing about the favourites. A non-zero total
// decides before the items are looked at: total 3 with no items is false, while total 0 or none
// with an empty or missing list is true.
bool DashboardData::hasNoFavorites() const
{
    if (!favoritesStrip)
        return false;
    if (json::number(favoritesStrip->payload, "total").value_or(0) != 0)
        return false;
    const json::Value *items = json::find(favoritesStrip->payload, "items");
    return items == nullptr || !items->is_array() || items->get_array().empty();
}

} // namespace orvex
