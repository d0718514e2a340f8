/*
 * Maps a section id to a newly built operations page, passing the clock and the polling switch to
 * the host page alone. The page has no parent, so the caller takes it over.
 */
#include "app/admin/console/admin_ops_sections.h"

#include "app/admin/audit/admin_audit_screen.h"
#include "app/admin/cache/admin_cache_screen.h"
#include "app/admin/dashboard/admin_dashboard_screen.h"
#include "app/admin/host/admin_host_screen.h"
#include "app/admin/spend/admin_spend_screen.h"
#include "app/admin/tickers/admin_top_tickers_screen.h"

namespace orvex {

QWidget *buildAdminOpsSection(const QString &id, OrvexApi &api, Clock &clock, bool poll)
{
    QWidget *page = nullptr;
    if (id == u"audit-log")
        page = new AdminAuditScreen(api);
    else if (id == u"top-tickers")
        page = new AdminTopTickersScreen(api);
    else if (id == u"dashboard")
        page = new AdminDashboardScreen(api);
    else if (id == u"cache")
        page = new AdminCacheScreen(api);
    else if (id == u"host-metrics")
        page = new AdminHostScreen(api, clock, AdminHostController::kRefreshEvery, poll);
    else if (id == u"llm-spend")
        page = new AdminLlmSpendScreen(api);
    // An unmatched id leaves the page null, and the caller gets that null back.
    if (page)
        page->setObjectName(QStringLiteral("admin-section-") + id);
    return page;
}

} // namespace orvex
