#pragma once

#include "app/app_export.h"
#include "app/dashboard/dashboard_card_scope.h"
#include "app/models/dashboard.h"

#include <QWidget>

namespace orvex {

// The dashboard rail's upcoming events, under day headers, in the server's order.
class ORVEX_APP_EXPORT UpcomingRail : public QWidget {
    Q_OBJECT
public:
    UpcomingRail(QList<DashboardCard> cards, DashboardOpen open, QWidget *parent = nullptr);
};

} // namespace orvex
