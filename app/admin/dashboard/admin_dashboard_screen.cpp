/*
 * Shows the operations dashboard as a column of cards built from one loaded result. The controller
 * fetches it through the endpoint call; refresh() passes its error, data and retry to
 * adminLoadedBody(), which is given buildContent() as the way to make the cards. The tables read
 * their rows from the controller and not from widgets, so a refresh replaces the body as a whole.
 */
#include "app/admin/dashboard/admin_dashboard_screen.h"

#include "app/admin/ops/admin_ops_columns.h"
#include "app/admin/ops/admin_ops_view.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/ui/section_card.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

// The load function holds the API by reference, so the API must outlive the controller, which is a
// child of this screen.
AdminDashboardScreen::AdminDashboardScreen(OrvexApi &api, QWidget *parent)
    : AdminOpsPage(QStringLiteral("Dashboard"),
        QStringLiteral("Users, host, cache and recent admin activity."), parent),
      _controller(
          new AdminDashboardLoad([&api] { return endpoints::adminDashboard(api); }, {}, this))
{
    // The button has to be stored before refresh() runs, because refresh() sets its busy state.
    _refresh = attach(_controller, [this] { refresh(); });
    refresh();
}

void AdminDashboardScreen::refresh()
{
    _refresh->setBusyState(_controller->loading());
    // buildContent() takes the value out of the optional, so the builder depends on the
    // has_value() argument being true.
    setBody(adminLoadedBody(
        _controller->error(), _controller->data().has_value(), [this] { _controller->reload(); },
        QStringLiteral("admin-dashboard-loading"),
        [this] { return buildContent(*_controller->data()); }));
}

QWidget *AdminDashboardScreen::buildContent(const AdminDashboard &dashboard)
{
    QVBoxLayout *column = nullptr;
    QWidget *scroll = adminScrollColumn(QStringLiteral("admin-dashboard-body"), &column);
    column->addWidget(new SectionCard(QStringLiteral("Overview"),
        adminTileGroup({{QStringLiteral("Total users"), adminCount(dashboard.totalUsers)},
            {QStringLiteral("Admins"), adminCount(dashboard.totalAdmins)},
            {QStringLiteral("Cache rows"), adminCount(dashboard.cacheTotal)},
            {QStringLiteral("Audit entries"), adminCount(dashboard.totalAuditEntries)}}),
        {.padding = {10, 10, 10, 10}}));
    // Host figures can be absent. The card is shown either way, with an empty subtitle in that
    // case, and the content helper receives the optional itself.
    const std::optional<AdminHostLatest> &host = dashboard.hostLatest;
    auto *hostCard = new SectionCard(QStringLiteral("Host"), adminHostLatestContent(host),
        {.subtitle = host ? adminHostSubtitle(*host) : QString(), .padding = {10, 10, 10, 10}});
    hostCard->setObjectName(QStringLiteral("admin-dashboard-host"));
    column->addWidget(hostCard);
    const int cacheRows = int(dashboard.cacheStats.size());
    // Captures the screen and asks the controller for each row, so the cells don't depend on the
    // dashboard reference after this method returns. The index must stay below the row count given
    // to the table.
    const auto stat
        = [this](int i) -> const AdminCacheStat & { return _controller->data()->cacheStats.at(i); };
    QWidget *cache = adminCardTable(adminCacheColumns(stat), cacheRows, 0xE1DB,
        QStringLiteral("Cache is empty"), QStringLiteral("Nothing is cached right now."),
        adminCardTableHeight(cacheRows));
    cache->setObjectName(QStringLiteral("admin-dashboard-cache"));
    column->addWidget(new SectionCard(QStringLiteral("Cache by type"), cache, {.padding = {}}));
    const int auditRows = int(dashboard.recentAudit.size());
    // Same rule as for the cache rows: look up at call time, with an index below auditRows.
    const auto entry = [this](int i) -> const AdminAuditEntry & {
        return _controller->data()->recentAudit.at(i);
    };
    QWidget *audit = adminCardTable(adminAuditColumns(entry, false), auditRows, 0xE889,
        QStringLiteral("No admin actions yet"),
        QStringLiteral("Admin actions will appear here as they happen."),
        adminCardTableHeight(auditRows));
    audit->setObjectName(QStringLiteral("admin-dashboard-audit"));
    column->addWidget(
        new SectionCard(QStringLiteral("Recent admin actions"), audit, {.padding = {}}));
    column->addStretch(1);
    return scroll;
}

} // namespace orvex

#include "moc_admin_dashboard_screen.cpp"
