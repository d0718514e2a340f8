#pragma once

#include "app/app_export.h"
#include "app/models/dashboard.h"
#include "app/shared/wall_cards.h"
#include "app/ui/palette.h"

#include <QDateTime>
#include <QString>

// The texts of the earnings cards, apart from the widgets they carry.
namespace orvex {

// A verdict's label and colour: "Beat", "Miss", "Mixed", and "In line" for anything else.
struct EarningsVerdict {
    QString label;
    ColorGetter color;
};
ORVEX_APP_EXPORT EarningsVerdict earningsVerdict(const json::Value *value);

// The calendar-leaf card of an upcoming report, without its badge. The leaf shows no relative day
// (the distance pill says it); `now` dates a card that names no day.
ORVEX_APP_EXPORT DateCardOptions earningsUpcomingOptions(
    const DashboardCard &card, const QDateTime &now);
// The calendar-leaf card of a reported quarter, without its badge and figures.
ORVEX_APP_EXPORT DateCardOptions earningsResultOptions(
    const DashboardCard &card, const QDateTime &now);

// "$1.20K", "-$450.00M": revenue in compact form, the minus before the dollar.
ORVEX_APP_EXPORT QString revenueMoney(std::optional<double> value);

} // namespace orvex
