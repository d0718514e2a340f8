/*
 * Picks a poll period from the market state and tells whether timers may run.
 */
#include "app/core/market_polling.h"

#include "engine/engine.h"

#include <algorithm>

namespace orvex {

Millis marketPollInterval(Millis closed, std::optional<bool> marketOpen, Millis open)
{
    if (marketOpen.value_or(true))
        return open;
    // Closed 10 s and open 30 s give 30 s: closing never speeds polling up.
    return std::max(closed, open);
}

bool pollingTimersAllowed()
{
    return !engine::Engine::isTestBinding();
}

} // namespace orvex
