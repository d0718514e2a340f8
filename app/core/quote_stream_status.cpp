/*
 * Translates the stream's internal state into the price state a screen shows; idle counts as
 * connecting, unavailable as delayed and disabled as polling.
 */
#include "app/core/quote_stream_status.h"

namespace orvex {

QuoteFeedState feedStateOf(QuoteStreamStatus status)
{
    switch (status) {
    case QuoteStreamStatus::live:
        return QuoteFeedState::live;
    case QuoteStreamStatus::idle:
    case QuoteStreamStatus::connecting:
        return QuoteFeedState::connecting;
    case QuoteStreamStatus::reconnecting:
        return QuoteFeedState::reconnecting;
    case QuoteStreamStatus::unavailable:
        return QuoteFeedState::delayed;
    case QuoteStreamStatus::disabled:
        return QuoteFeedState::polling;
    case QuoteStreamStatus::marketClosed:
        return QuoteFeedState::marketClosed;
    case QuoteStreamStatus::paused:
        return QuoteFeedState::paused;
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // when a new enumerator is left unmapped.
    return QuoteFeedState::connecting;
}

} // namespace orvex
