#pragma once

#include "app/admin/audit/admin_audit_controller.h"
#include "app/admin/ops/admin_ops_frame.h"
#include "app/app_export.h"

namespace orvex {

class AdminDataTable;

// The audit log: every administrator action in pages of 50 to 500 rows.
class ORVEX_APP_EXPORT AdminAuditScreen : public AdminOpsPage {
    Q_OBJECT
public:
    explicit AdminAuditScreen(OrvexApi &api, QWidget *parent = nullptr);

    AdminAuditController &controller() const { return *_controller; }

private:
    void refresh();

    AdminAuditController *_controller;
    AdminRefreshButton *_refresh;
    AdminDataTable *_table;
};

} // namespace orvex
