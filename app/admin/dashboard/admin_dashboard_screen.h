#pragma once

#include "app/admin/admin_operations.h"
#include "app/admin/ops/admin_ops_frame.h"
#include "app/admin/ops/admin_ops_load.h"
#include "app/app_export.h"

namespace orvex {

class OrvexApi;

using AdminDashboardLoad = AdminOpsLoad<AdminDashboard>;

// The operations dashboard: overview and host tiles, the cache by type and the latest actions.
class ORVEX_APP_EXPORT AdminDashboardScreen : public AdminOpsPage {
    Q_OBJECT
public:
    explicit AdminDashboardScreen(OrvexApi &api, QWidget *parent = nullptr);

    AdminDashboardLoad &controller() const { return *_controller; }

private:
    void refresh();
    QWidget *buildContent(const AdminDashboard &dashboard);

    AdminDashboardLoad *_controller;
    AdminRefreshButton *_refresh;
};

} // namespace orvex
