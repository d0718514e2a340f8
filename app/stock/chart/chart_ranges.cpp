/*
 * Answers what a named chart range means: its place in the list, its request dates or day count,
 * and the history it needs. Most answers are read from one constant table through rowOf.
 * isIntradayRange and computeDateRange compare names themselves, so a new range has to be added
 * there as well as in the table.
 */
#include "app/stock/chart/chart_ranges.h"

#include "app/stock/chart/chart_geometry.h"

#include <array>

namespace orvex::chart {

namespace {

struct RangeRow {
    const char *name;
    // Compared with whole calendar days since the first data date; it may be less than dayCount,
    // as with 20 against 30 for 1M.
    int minimumDays;
    int dayCount; // 0: asked as a start-to-end window
};

// The row order is the order chartRanges returns. The size has to follow the rows: a missing row
// would be filled with a null name and zeros.
constexpr std::array<RangeRow, 12> kRanges {{
    {"1D", 1, 0},
    {"2D", 2, 0},
    {"5D", 5, 0},
    {"1M", 20, 30},
    {"3M", 60, 90},
    {"6M", 120, 180},
    {"YTD", 1, 0},
    {"1Y", 250, 365},
    {"2Y", 500, 0},
    {"5Y", 1250, 1825},
    {"10Y", 2500, 0},
    {"MAX", 1, 0},
}};

// Matches the exact spelling, case included. The pointer leads into the constant table, so it
// stays valid and nobody frees it.
const RangeRow *rowOf(const QString &range)
{
    for (const RangeRow &row : kRanges) {
        if (range == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

// Year, month and day as given, an overflowing day rolling into the next month and a month
// below 1 into the previous year.
QDate composeDate(int year, int month, int day)
{
    // Three months before January 2025 arrives as month −2 and becomes October 2024.
    while (month < 1) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    // Counting on from the first avoids an invalid date: 31 February 2024 becomes 2 March.
    return QDate(year, month, 1).addDays(day - 1);
}

QString isoDay(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

const QStringList &chartRanges()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList names = [] {
        QStringList list;
        for (const RangeRow &row : kRanges)
            list.append(QString::fromLatin1(row.name));
        return list;
    }();
    return names;
}

bool isChartRange(const QString &range)
{
    return rowOf(range) != nullptr;
}

bool isIntradayRange(const QString &range)
{
    return range == QLatin1String("1D") || range == QLatin1String("2D")
        || range == QLatin1String("5D");
}

DateRange computeDateRange(const QString &range, const QDate &today)
{
    const int y = today.year();
    const int m = today.month();
    const int d = today.day();
    // The short ranges reach back further than their names say: 1D starts three days earlier,
    // which from a Monday is the Friday before.
    QDate start;
    if (range == QLatin1String("1D"))
        start = today.addDays(-3);
    else if (range == QLatin1String("2D"))
        start = today.addDays(-6);
    else if (range == QLatin1String("5D"))
        start = today.addDays(-10);
    else if (range == QLatin1String("1M"))
        start = composeDate(y, m - 1, d);
    else if (range == QLatin1String("3M"))
        start = composeDate(y, m - 3, d);
    else if (range == QLatin1String("6M"))
        start = composeDate(y, m - 6, d);
    else if (range == QLatin1String("YTD"))
        start = QDate(y, 1, 1);
    else if (range == QLatin1String("2Y"))
        start = composeDate(y - 2, m, d);
    else if (range == QLatin1String("5Y"))
        start = composeDate(y - 5, m, d);
    else if (range == QLatin1String("10Y"))
        start = composeDate(y - 10, m, d);
    else if (range == QLatin1String("MAX"))
        return {QStringLiteral("1900-01-01"), isoDay(today)};
    else
        start = composeDate(y - 1, m, d);
    return {isoDay(start), isoDay(today)};
}

std::optional<int> rangeDayCount(const QString &range)
{
    const RangeRow *row = rowOf(range);
    // An unknown name and a range served by dates, such as 2Y, give the same empty answer.
    if (!row || row->dayCount == 0)
        return std::nullopt;
    return row->dayCount;
}

int rangeMinimumDays(const QString &range)
{
    const RangeRow *row = rowOf(range);
    return row ? row->minimumDays : 1;
}

bool isRangeAvailable(
    const QString &range, const std::optional<QDateTime> &firstDataDate, const QDateTime &now)
{
    if (!firstDataDate)
        return true;
    // History of 300 days is enough for 1Y, which needs 250, but not for 2Y. Data that began less
    // than a day ago counts as 0 days and fails even MAX, which needs 1.
    return wholeDaysBetween(*firstDataDate, now) >= rangeMinimumDays(range);
}

} // namespace orvex::chart
