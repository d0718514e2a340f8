#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <optional>

namespace orvex {

// The period of a market-aware poll: `open` unless the market is known to be closed, and then
// the longer of the two.
ORVEX_APP_EXPORT Millis marketPollInterval(
    Millis closed, std::optional<bool> marketOpen, Millis open);

// Whether periodic timers may run: false only under the test binding of the UI engine.
ORVEX_APP_EXPORT bool pollingTimersAllowed();

} // namespace orvex
