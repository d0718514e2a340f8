#pragma once

#include "app/app_export.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The price chart's twelve ranges: which dates each asks for, which request serves it and how
// much history it needs.
namespace orvex::chart {

struct DateRange {
    QString startDate;
    QString endDate;
};

// "1D" … "MAX" in chip order.
ORVEX_APP_EXPORT const QStringList &chartRanges();
ORVEX_APP_EXPORT bool isChartRange(const QString &range);
ORVEX_APP_EXPORT bool isIntradayRange(const QString &range);
// The calendar window of a range ending `today`; an unknown name counts as "1Y".
ORVEX_APP_EXPORT DateRange computeDateRange(const QString &range, const QDate &today);
// The day count of ranges served as "the last N days" (1M, 3M, 6M, 1Y, 5Y).
ORVEX_APP_EXPORT std::optional<int> rangeDayCount(const QString &range);
// Days of history a range needs; 1 for a name not in the table.
ORVEX_APP_EXPORT int rangeMinimumDays(const QString &range);
// True while the first data date is unknown; else when the history since it is long enough.
ORVEX_APP_EXPORT bool isRangeAvailable(
    const QString &range, const std::optional<QDateTime> &firstDataDate, const QDateTime &now);

} // namespace orvex::chart
