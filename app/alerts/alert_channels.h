#pragma once

#include "app/app_export.h"

#include <boost/json.hpp>

namespace orvex {

// Which in-app alerts the server creates for the user, kept in the server preference
// "alert_channels".
struct ORVEX_APP_EXPORT AlertChannels {
    bool priceMove = true;
    bool allTimeHigh = true;
    bool week52 = false;

    // The stored preference value (nullptr when there is none); whatever is missing or
    // unreadable keeps its default. Never throws.
    static AlertChannels fromPreference(const boost::json::value *value);
    // {"in_app": {"price_move", "all_time_high", "week52"}}, the value stored back.
    boost::json::object toJson() const;
    // Every channel switched to `on`: the master in-app switch.
    AlertChannels withInApp(bool on) const;

    bool operator==(const AlertChannels &) const = default;
};

} // namespace orvex
