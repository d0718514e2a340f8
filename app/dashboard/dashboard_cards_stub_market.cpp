// Stand-ins until these builders land; delete this file then.
#include "app/dashboard/dashboard_cards.h"

namespace orvex {

QWidget *buildInsiderBuying(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

QWidget *buildCongressTrade(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

QWidget *buildGuruMove(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

QWidget *buildAnalystAction(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

QWidget *buildQualityOnSale(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

} // namespace orvex
