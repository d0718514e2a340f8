#pragma once

#include "app/app_export.h"
#include "app/models/dashboard.h"
#include "app/shared/wall_cards.h"

#include <QDateTime>
#include <QStringList>

// The texts of the corporate-event cards, apart from the badges and pills they carry.
namespace orvex {

// The calendar-leaf cards of an index change, a current report and a dividend; `now` dates a card
// that names no day.
ORVEX_APP_EXPORT DateCardOptions indexChangeOptions(
    const DashboardCard &card, const QDateTime &now);
ORVEX_APP_EXPORT DateCardOptions sec8KOptions(const DashboardCard &card, const QDateTime &now);
ORVEX_APP_EXPORT DateCardOptions dividendEventOptions(
    const DashboardCard &card, const QDateTime &now);

// The item codes of a current report, trimmed, in order; items without a usable code are skipped.
ORVEX_APP_EXPORT QStringList sec8KItemCodes(const DashboardCard &card);

} // namespace orvex
