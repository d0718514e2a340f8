/*
 * Fetches and parses the market status in one coroutine, and wraps it in a second that replaces
 * failures with a default.
 */
#include "app/core/endpoints/market_status_endpoints.h"

#include "app/core/orvex_api.h"

namespace orvex::endpoints {

QCoro::Task<MarketStatus> fetchMarketStatus(OrvexApi &api)
{
    const boost::json::object answer = co_await api.get(QStringLiteral("/api/v1/market/status"));
    co_return MarketStatus::fromJson(answer);
}

QCoro::Task<MarketStatus> marketStatus(OrvexApi &api)
{
    try {
        auto fetch = fetchMarketStatus(api);
        // Awaited inside the try, since the task's exception is rethrown at this point.
        co_return co_await fetch;
    } catch (...) {
        co_return MarketStatus(MarketStatus::Fields {.isOpen = true});
    }
}

} // namespace orvex::endpoints
