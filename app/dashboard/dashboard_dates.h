#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/dashboard.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The day texts the dashboard's event cards and upcoming rail share.
namespace orvex {

// The day of a "YYYY-MM-DD" text naming a real calendar day (2024-02-30 is none); nothing for any
// other form or value.
ORVEX_APP_EXPORT std::optional<QDate> strictCalendarDay(const json::Value *value);

// "Tue, Jan 7" for a "YYYY-MM-DD" text of a real day, read as written; nothing otherwise.
ORVEX_APP_EXPORT std::optional<QString> shortDate(const json::Value *value);

// The day a card is about, at local midnight: the day written in a date or date-time text (no
// zone conversion), else the local day of the card's time, else the local day of `now`.
ORVEX_APP_EXPORT QDateTime cardCalendarDate(
    const json::Value *value, const DashboardCard &card, const QDateTime &now);

// "Today", "Tomorrow", "In 5 days" for a whole-day count, rounded; nothing when it is missing or
// below 0.
ORVEX_APP_EXPORT std::optional<QString> dayDistance(const json::Value *value);

// "Before the open", "After the close", "During market hours"; nothing for any other session.
ORVEX_APP_EXPORT std::optional<QString> earningsSessionLabel(const json::Value *value);

// The parts of a card's detail line joined with " · "; nothing without parts.
ORVEX_APP_EXPORT std::optional<QString> detailLine(const QStringList &parts);

} // namespace orvex
