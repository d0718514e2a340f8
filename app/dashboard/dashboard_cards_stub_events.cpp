// Stand-ins until these builders land; delete this file then.
#include "app/dashboard/dashboard_cards.h"

namespace orvex {

QWidget *buildFavoriteHeadlines(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    // The kind is registered, so the page gets a blank widget here instead of the nullptr of an
    // unknown kind. The page passes a null parent, so whoever receives the widget must take
    // ownership of it.
    return new QWidget(parent);
}

QWidget *buildMarketHeadlines(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

QWidget *buildOrvexWireBriefing(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

QWidget *buildNoteAnniversary(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

QWidget *buildNewsDigest(const DashboardCard &, const DashboardCardScope &, QWidget *parent)
{
    return new QWidget(parent);
}

} // namespace orvex
