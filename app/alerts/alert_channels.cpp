/*
 * Converts the user's alert switches between the stored JSON preference and a plain struct.
 * Reading is lenient and works key by key, so one bad entry does not affect the others. Writing is
 * strict and emits real booleans, so reading back what was written gives an equal value.
 */
#include "app/alerts/alert_channels.h"

#include "app/core/json_read.h"

namespace orvex {

namespace {

// A boolean, or the text true or false in any letter case; anything else keeps `fallback`.
bool switchOr(const json::Object &inApp, std::string_view key, bool fallback)
{
    const json::Value *value = json::find(inApp, key);
    if (!value)
        return fallback;
    if (value->is_bool())
        return value->get_bool();
    if (value->is_string()) {
        // Lower-casing first makes "TRUE" and "True" count as true. A number such as 1 is neither
        // accepted type and keeps the fallback.
        const QString word = json::toQString(value->get_string()).toLower();
        if (word == QLatin1String("true"))
            return true;
        if (word == QLatin1String("false"))
            return false;
    }
    return fallback;
}

} // namespace

AlertChannels AlertChannels::fromPreference(const boost::json::value *value)
{
    const AlertChannels defaults;
    if (!value || !value->is_object())
        return defaults;
    const json::Object *inApp = json::objectAt(value->get_object(), "in_app");
    if (!inApp)
        return defaults;
    // For {"in_app": {"price_move": "False"}} this gives priceMove false, while allTimeHigh stays
    // true and week52 stays false from the defaults.
    return AlertChannels {
        .priceMove = switchOr(*inApp, "price_move", defaults.priceMove),
        .allTimeHigh = switchOr(*inApp, "all_time_high", defaults.allTimeHigh),
        .week52 = switchOr(*inApp, "week52", defaults.week52),
    };
}

boost::json::object AlertChannels::toJson() const
{
    // Only these three keys are written, so others found in the stored value are not carried over.
    return {{"in_app",
        boost::json::object {
            {"price_move", priceMove}, {"all_time_high", allTimeHigh}, {"week52", week52}}}};
}

AlertChannels AlertChannels::withInApp(bool on) const
{
    // The current switches are ignored, so turning the master on also enables week52, which is off
    // by default.
    return AlertChannels {.priceMove = on, .allTimeHigh = on, .week52 = on};
}

} // namespace orvex
