#pragma once

#include "app/admin/admin_operations.h"
#include "app/admin/ops/admin_ops_load.h"
#include "app/app_export.h"

namespace orvex {

class OrvexApi;

// The audit log section: one page of administrator actions, newest first.
class ORVEX_APP_EXPORT AdminAuditController : public AdminOpsLoad<AdminAuditPage> {
    Q_OBJECT
public:
    explicit AdminAuditController(OrvexApi &api, QObject *parent = nullptr);

    qint64 page() const { return _page; }
    qint64 pageSize() const { return _pageSize; }

    // Nothing for page 0 or the page shown.
    void goToPage(qint64 page);
    // Back to page 1 with the new size.
    void resize(qint64 pageSize);

private:
    OrvexApi &_api;
    qint64 _page = 1;
    qint64 _pageSize = 100;
};

} // namespace orvex
