#pragma once

#include "app/app_export.h"

namespace orvex {

// The live quote source's state.
enum class QuoteStreamStatus {
    idle, // no symbol wanted
    connecting,
    live, // a snapshot arrived
    reconnecting,
    unavailable, // three failures in a row; waiting a minute
    disabled, // no transport
    paused, // the application is not visible
    marketClosed,
};

// What a screen shows about its prices.
enum class QuoteFeedState {
    live,
    connecting,
    reconnecting,
    delayed,
    polling,
    marketClosed,
    paused
};

ORVEX_APP_EXPORT QuoteFeedState feedStateOf(QuoteStreamStatus status);

} // namespace orvex
