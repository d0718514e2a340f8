// Stand-ins until these builders land; delete this file then.
#include "app/dashboard/dashboard_cards.h"

namespace orvex {

QWidget *buildQualityOnSale(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

} // namespace orvex
