#pragma once

#include "app/app_export.h"
#include "app/markets/wall/orvex_wall_snapshot.h"

#include <QDate>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What the wall shows, worked out without a window.
namespace orvex {

// floor(width / 280), from 1 to 8.
ORVEX_APP_EXPORT int orvexWallColumnCount(qreal width);
// clamp(width / 1700, 1, 1.5): text grows on very wide screens.
ORVEX_APP_EXPORT qreal orvexWallTextScale(qreal width);

// Stack i of min(n, items) takes items i, i + k, i + 2k, ...
template<typename T>
QList<QList<T>> orvexWallDeal(const QList<T> &items, int stacks)
{
    const qsizetype k = std::min<qsizetype>(stacks, items.size());
    QList<QList<T>> dealt(k);
    for (qsizetype i = 0; i < items.size(); ++i)
        dealt[i % k].append(items[i]);
    return dealt;
}

// "1.2T", "850B", "12.5M"; below a million the whole number.
ORVEX_APP_EXPORT QString orvexWallCompact(double value);
// 2 decimals without trailing zeros, then the unit: "3.4%", "250 K", "3".
ORVEX_APP_EXPORT QString orvexWallEventNumber(double value, const QString &unit);
// "8:30 AM ET" from "8:30"; empty unless it is a time of day.
ORVEX_APP_EXPORT QString orvexWallEventTime(const QString &time);
// "$18–20" from "18-20".
ORVEX_APP_EXPORT QString orvexWallIpoPrice(const QString &range);
ORVEX_APP_EXPORT std::optional<QDate> orvexWallDate(const QString &text);
// "Tue, Mar 4"; the text itself when it is not a date.
ORVEX_APP_EXPORT QString orvexWallDayLabel(const QString &date);
// "Cap $2.4T  EPS est $1.50  Rev est $12.3M": the figures that are present.
ORVEX_APP_EXPORT std::optional<QString> orvexWallEarningDetail(const OrvexWallEarning &earning);
// The detail line of a calendar event, by its kind.
ORVEX_APP_EXPORT std::optional<QString> orvexWallEventDetail(const OrvexWallEvent &event);

// The exchange time `elapsed` after it read `seconds`, wrapping at midnight.
ORVEX_APP_EXPORT int orvexWallClockAt(int seconds, std::chrono::seconds elapsed);
// "09:30:05 ET"; "—" when the exchange time was never known.
ORVEX_APP_EXPORT QString orvexWallClockText(std::optional<int> seconds);
// The regular session's share behind us, 0 to 1.
ORVEX_APP_EXPORT qreal orvexWallSessionFill(std::optional<int> seconds, bool open);
// "12s", "5m", "3h".
ORVEX_APP_EXPORT QString orvexWallAgo(std::chrono::seconds age);
// The previous close a sparkline is drawn against.
ORVEX_APP_EXPORT std::optional<double> orvexWallPreviousClose(const OrvexWallRow &row);

} // namespace orvex
