#pragma once

#include "app/admin/host/admin_host_controller.h"
#include "app/admin/ops/admin_ops_frame.h"
#include "app/app_export.h"

class QHBoxLayout;

namespace orvex {

// Host metrics: the newest sample as tiles with a badge when it is old, and the usage chart over
// 1 hour to 7 days.
class ORVEX_APP_EXPORT AdminHostScreen : public AdminOpsPage {
    Q_OBJECT
public:
    AdminHostScreen(
        OrvexApi &api, Clock &clock, Millis refreshEvery, bool poll, QWidget *parent = nullptr);

    AdminHostController &controller() const { return *_controller; }
    // How many times the content was built (a quiet refresh with the same data builds nothing).
    int builds() const { return _builds; }

private:
    void showHours();
    void refresh();
    QWidget *buildContent(const AdminHostMetrics &metrics);

    AdminHostController *_controller;
    AdminRefreshButton *_refresh;
    QHBoxLayout *_hoursRow;
    QPointer<QWidget> _hours;
    qint64 _shownHours = 0;
    int _builds = 0;
};

} // namespace orvex
