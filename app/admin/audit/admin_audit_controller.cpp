/*
 * Loads the audit log one page at a time; a change of page or size updates the fields first, then
 * reloads.
 */
#include "app/admin/audit/admin_audit_controller.h"

#include "app/core/endpoints/admin_endpoints.h"

namespace orvex {

// The request reads the fields when it runs: page 3 at size 100 gives offset 200.
AdminAuditController::AdminAuditController(OrvexApi &api, QObject *parent)
    : AdminOpsLoad<AdminAuditPage>(
        [this] { return endpoints::adminAuditLog(_api, _pageSize, (_page - 1) * _pageSize); }, {},
        parent),
      _api(api)
{
}

void AdminAuditController::goToPage(qint64 page)
{
    if (page < 1 || page == _page)
        return;
    _page = page;
    reload();
}

void AdminAuditController::resize(qint64 pageSize)
{
    _pageSize = pageSize;
    _page = 1;
    reload();
}

} // namespace orvex

#include "moc_admin_audit_controller.cpp"
