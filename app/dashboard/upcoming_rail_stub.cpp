// Stand-in until the rail lands; delete this file then.
#include "app/dashboard/upcoming_rail.h"

namespace orvex {

UpcomingRail::UpcomingRail(QList<DashboardCard>, DashboardOpen, QWidget *parent) : QWidget(parent)
{
}

} // namespace orvex
