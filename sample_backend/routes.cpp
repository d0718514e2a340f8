/*
 * Registers the backend's routes by calling one installer per feature area, from top to bottom, on
 * the same backend object. The function holds no state and makes no choices, so what a path does
 * is decided in the installers. An area missing from the list has no routes through this function,
 * even if its header is included.
 */
#include "sample_backend/routes.h"

#include "sample_backend/account_routes.h"
#include "sample_backend/admin_routes.h"
#include "sample_backend/article_routes.h"
#include "sample_backend/auth_routes.h"
#include "sample_backend/blog_routes.h"
#include "sample_backend/cache_routes.h"
#include "sample_backend/checklist_store.h"
#include "sample_backend/client_events_routes.h"
#include "sample_backend/compass_routes.h"
#include "sample_backend/dashboard_routes.h"
#include "sample_backend/favorites_routes.h"
#include "sample_backend/inbox_routes.h"
#include "sample_backend/market_pages_routes.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/news_routes.h"
#include "sample_backend/panel_alert_routes.h"
#include "sample_backend/panel_ask_routes.h"
#include "sample_backend/panels_routes.h"
#include "sample_backend/panels_thesis_routes.h"
#include "sample_backend/quote_stream_routes.h"
#include "sample_backend/research_assessments.h"
#include "sample_backend/research_routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/search_history_routes.h"
#include "sample_backend/search_routes.h"
#include "sample_backend/stock_routes.h"
#include "sample_backend/strategy_lab_runs.h"
#include "sample_backend/stream_routes.h"
#include "sample_backend/transcript_research_routes.h"
#include "sample_backend/transcript_routes.h"
#include "sample_backend/update_routes.h"
#include "sample_backend/voice_routes.h"
#include "sample_backend/wall_routes.h"
#include "sample_backend/wire_routes.h"

namespace orvex::sample {

// Nothing records that this has run, so a second call would run each installer again on the same
// backend; call it once while setting the backend up. The installers get a reference and may keep
// it in their handlers, as installResearchStreamRoute does, so the backend has to outlive its
// handlers.
void installRoutes(SampleBackend &backend)
{
    // Each feature area adds its install call here as its routes arrive.
    installAuthRoutes(backend);
    installCacheRoutes(backend);
    installStreamRoutes(backend);
    installTranscriptResearchRoutes(backend);
    installClientEventsRoutes(backend);
    installTranscriptRoutes(backend);
    installPanelAskRoutes(backend);
    installChecklistRoutes(backend);
    installCompassRoutes(backend);
    installPanelsRoutes(backend);
    installThesisRoutes(backend);
    installPanelAlertRoutes(backend);
    installAdminRoutes(backend);
    installDashboardRoutes(backend);
    installNewsRoutes(backend);
    installWireRoutes(backend);
    installWallRoutes(backend);
    installBlogRoutes(backend);
    installStockRoutes(backend);
    installMarketPagesRoutes(backend);
    installAccountRoutes(backend);
    installFavoritesRoutes(backend);
    installSearchRoutes(backend);
    installSearchHistoryRoutes(backend);
    installInboxRoutes(backend);
    installMarketRoutes(backend);
    installQuoteStreamRoutes(backend);
    // The event stream of a run has an installer of its own, installResearchStreamRoute, which is
    // not called by name in this list.
    installResearchRoutes(backend);
    installResearchAssessmentRoutes(backend);
    installStrategyLabRoutes(backend);
    installArticleRoutes(backend);
    installUpdateRoutes(backend);
    installVoiceRoutes(backend);
}

} // namespace orvex::sample
