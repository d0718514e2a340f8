#pragma once

#include "app/app_export.h"
#include "app/models/market_status.h"

#include <qcoro/qcorotask.h>

namespace orvex {
class OrvexApi;
}

namespace orvex::endpoints {

// GET "/api/v1/market/status". Never fails: any failure yields the unknown status (open, no
// session times, no venues).
ORVEX_APP_EXPORT QCoro::Task<MarketStatus> marketStatus(OrvexApi &api);

// As marketStatus, but a failure reaches the caller, so that a holder of a good status can
// keep it.
ORVEX_APP_EXPORT QCoro::Task<MarketStatus> fetchMarketStatus(OrvexApi &api);

} // namespace orvex::endpoints
