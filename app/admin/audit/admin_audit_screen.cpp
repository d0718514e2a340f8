/*
 * Shows the audit log in a table and keeps it in step with the controller. The table's retry, page
 * and size signals go to the controller, and refresh() copies its loading flag, error, row count
 * and paging back into the widgets.
 */
#include "app/admin/audit/admin_audit_screen.h"

#include "app/admin/kit/admin_data_table.h"
#include "app/admin/ops/admin_ops_columns.h"

namespace orvex {

AdminAuditScreen::AdminAuditScreen(OrvexApi &api, QWidget *parent)
    : AdminOpsPage(
        QStringLiteral("Audit log"), QStringLiteral("Every admin action, newest first."), parent),
      _controller(new AdminAuditController(api, this))
{
    // This dereferences the loaded page, so it may be called only while one is held. refresh()
    // reports 0 rows without a page, which leaves no valid index to ask for.
    const auto entry
        = [this](int i) -> const AdminAuditEntry & { return _controller->data()->entries.at(i); };
    _table = new AdminDataTable(adminAuditColumns(entry, true),
        {.rowHeight = 44,
            .emptyIcon = 0xE889,
            .emptyTitle = QStringLiteral("No audit entries yet"),
            .emptyMessage = QStringLiteral("Admin actions will appear here as they happen."),
            .pageable = true,
            .sizeChoosable = true});
    _table->setObjectName(QStringLiteral("audit-table"));
    connect(
        _table, &AdminDataTable::retryRequested, _controller, &AdminAuditController::reloadLoudly);
    connect(_table, &AdminDataTable::pageRequested, _controller, &AdminAuditController::goToPage);
    connect(_table, &AdminDataTable::pageSizeChosen, _controller, &AdminAuditController::resize);
    setBody(_table);
    // The button must be stored before the first refresh(), which sets its busy state.
    _refresh = attach(_controller, [this] { refresh(); });
    refresh();
}

void AdminAuditScreen::refresh()
{
    const AdminAuditController &audit = *_controller;
    _refresh->setBusyState(audit.loading());
    const std::optional<AdminAuditPage> &page = audit.data();
    setSubtitle(page ? adminCount(page->total) + QStringLiteral(" admin actions, newest first.")
                     : QStringLiteral("Every admin action, newest first."));
    // The row count covers this page only, while the pagination takes the total of the whole log.
    _table->setState({.rowCount = page ? int(page->entries.size()) : 0,
        .loading = audit.loading(),
        .error = audit.error(),
        .pagination = AdminPagination {
            audit.page(), audit.pageSize(), page ? page->total : 0, {50, 100, 250, 500}}});
}

} // namespace orvex

#include "moc_admin_audit_screen.cpp"
