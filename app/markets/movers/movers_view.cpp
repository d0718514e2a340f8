/*
 * Turns one MoversData answer into what the page shows: which stocks each section lists, in what
 * order, and which are in view. The functions keep no state; sort states and the set of expanded
 * sections come in as arguments. visibleMoverSymbols ties them together by walking the section
 * keys, picking each section's rows, sorting them and cutting collapsed sections short.
 */
#include "app/markets/movers/movers_view.h"

#include <algorithm>
#include <numeric>

namespace orvex {

namespace {

std::optional<double> figure(const MoverStock &row, MoverSortColumn column)
{
    switch (column) {
    case MoverSortColumn::price:
        return row.price;
    case MoverSortColumn::change:
        return row.change;
    case MoverSortColumn::changePercent:
        return row.changePercent;
    case MoverSortColumn::volume:
        return row.volume;
    case MoverSortColumn::marketCap:
        return row.marketCap;
    default:
        return std::nullopt;
    }
}

int compareRows(const MoverStock &a, const MoverStock &b, qsizetype positionA, qsizetype positionB,
    MoverSortColumn column)
{
    switch (column) {
    case MoverSortColumn::rank:
        return positionA < positionB ? -1 : positionA > positionB ? 1 : 0;
    case MoverSortColumn::symbol:
    case MoverSortColumn::name: {
        const QString &left = column == MoverSortColumn::symbol ? a.symbol : a.name;
        const QString &right = column == MoverSortColumn::symbol ? b.symbol : b.name;
        // Both sides are lowered first, so case never decides the order and "abc" ties with "ABC".
        const int order = left.toLower().compare(right.toLower(), Qt::CaseSensitive);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    default: {
        // A missing figure counts as 0: by changePercent descending, 2.5, none and -1 stay in that
        // order.
        const double left = figure(a, column).value_or(0);
        const double right = figure(b, column).value_or(0);
        return left < right ? -1 : left > right ? 1 : 0;
    }
    }
}

} // namespace

const QStringList &moverSectionKeys()
{
    static const QStringList keys {
        QStringLiteral("gainers"), QStringLiteral("losers"), QStringLiteral("most_active")};
    return keys;
}

QString moverSectionTitle(const QString &key)
{
    if (key == QLatin1String("gainers"))
        return QStringLiteral("Top Gainers");
    if (key == QLatin1String("losers"))
        return QStringLiteral("Top Losers");
    return QStringLiteral("Most Active");
}

// The reference points into data, which must outlive it. An unknown key falls through to the most
// active rows, matching moverSectionTitle.
const QList<MoverStock> &moverSectionRows(const MoversData &data, const QString &key)
{
    if (key == QLatin1String("gainers"))
        return data.gainers;
    if (key == QLatin1String("losers"))
        return data.losers;
    return data.mostActive;
}

QList<MoverStock> sortedMoverRows(const QList<MoverStock> &rows, MoverSectionSortState sort)
{
    // Sorts positions rather than rows, so the comparison knows each row's server position.
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        int result = compareRows(rows[a], rows[b], a, b, sort.column);
        if (!sort.ascending)
            result = -result;
        // Only the column's result is negated above, so ties fall back to the server position in
        // both directions; std::sort alone would not keep them in order.
        return result != 0 ? result < 0 : a < b;
    });
    QList<MoverStock> sorted;
    sorted.reserve(rows.size());
    for (qsizetype at : order)
        sorted.append(rows[at]);
    return sorted;
}

MoverSectionSortState nextMoverSort(MoverSectionSortState current, MoverSortColumn column)
{
    if (current.column == column)
        return current.copyWith(!current.ascending);
    const bool text = column == MoverSortColumn::rank || column == MoverSortColumn::symbol
        || column == MoverSortColumn::name;
    return {column, text};
}

QStringList visibleMoverSymbols(
    const MoversData &data, const QSet<QString> &expanded, const MoverSorts &sorts)
{
    QStringList symbols;
    for (const QString &key : moverSectionKeys()) {
        // A section without an entry in sorts gets the default state, rank ascending, which is the
        // server order.
        const QList<MoverStock> rows
            = sortedMoverRows(moverSectionRows(data, key), sorts.value(key));
        // The cut comes after the sort, so a collapsed section shows the top 4 of the chosen
        // order. Keep the 4 equal to kMoversCollapsedRows, which decides when the toggle appears.
        const qsizetype shown
            = expanded.contains(key) ? rows.size() : std::min<qsizetype>(rows.size(), 4);
        for (qsizetype i = 0; i < shown; ++i)
            if (!symbols.contains(rows[i].symbol))
                symbols.append(rows[i].symbol);
    }
    return symbols;
}

QString moverToggleLabel(bool expanded, qsizetype rows)
{
    if (rows <= kMoversCollapsedRows)
        return {};
    return expanded ? QStringLiteral("Show Top 4") : QStringLiteral("Show Full Top %1").arg(rows);
}

QSet<QString> initialExpandedSections(const MoversData &data)
{
    if (data.hasSavedExpandedState)
        return data.expandedSections;
    return QSet<QString>(moverSectionKeys().begin(), moverSectionKeys().end());
}

QString expandedSectionsValue(const QSet<QString> &expanded)
{
    QStringList keys(expanded.begin(), expanded.end());
    // A QSet has no fixed order; sorting gives the same set the same string, such as
    // "gainers,most_active".
    std::sort(keys.begin(), keys.end());
    return keys.join(QLatin1Char(','));
}

int ticksPerSparklineRefresh(
    std::chrono::milliseconds interval, std::chrono::milliseconds refreshPeriod)
{
    if (interval.count() <= 0)
        return 1;
    // Rounds up, so refreshes are not closer than the period: 60000 ms with polls every 25000 ms
    // gives 84999 / 25000 = 3 ticks.
    return int((refreshPeriod.count() + interval.count() - 1) / interval.count());
}

} // namespace orvex
