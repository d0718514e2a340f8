#pragma once

#include "app/app_export.h"
#include "app/models/dashboard.h"

#include <QList>
#include <QString>

#include <optional>

// What the upcoming rail lists, in order, apart from the widgets that show it.
namespace orvex {

// A day header or the row of one card. A day header belongs to the card that opened the day.
struct UpcomingRailEntry {
    enum class Kind { day, row };
    Kind kind;
    QString key;
    qsizetype card;
    bool first;

    bool operator==(const UpcomingRailEntry &) const = default;
};

// The rail's column: a header whenever the day changes from the last dated card, then the card's
// row. Keys stay unique when the server sends one day's cards apart: a day that opens again
// gets "-2", "-3" … after its key, and so does a repeated card id.
ORVEX_APP_EXPORT QList<UpcomingRailEntry> upcomingRailEntries(const QList<DashboardCard> &cards);

// The header of the day a card opens: "Today", "Tomorrow", else the short date or the date text.
ORVEX_APP_EXPORT QString upcomingDayLabel(const DashboardCard &card);

// The row's title ("MSFT earnings", "KO ex-dividend", else the card's title) and detail line.
ORVEX_APP_EXPORT QString upcomingRowTitle(const DashboardCard &card);
ORVEX_APP_EXPORT std::optional<QString> upcomingRowDetail(const DashboardCard &card);

} // namespace orvex
