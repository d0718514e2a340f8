#include "sample_backend/routes.h"

#include "sample_backend/auth_routes.h"
#include "sample_backend/cache_routes.h"
#include "sample_backend/client_events_routes.h"
#include "sample_backend/market_pages_routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/stock_routes.h"
#include "sample_backend/stream_routes.h"
#include "sample_backend/transcript_research_routes.h"

namespace orvex::sample {

void installRoutes(SampleBackend &backend)
{
    // Each feature area adds its install call here as its routes arrive.
    installAuthRoutes(backend);
    installCacheRoutes(backend);
    installStreamRoutes(backend);
    installTranscriptResearchRoutes(backend);
    installClientEventsRoutes(backend);
    installStockRoutes(backend);
    installMarketPagesRoutes(backend);
}

} // namespace orvex::sample
