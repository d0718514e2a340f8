#pragma once

#include "app/app_export.h"
#include "app/models/market_movers.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>

// What the movers page shows from an answer: section order, sorting, the rows in view.
namespace orvex {

enum class MoverSortColumn { rank, symbol, name, price, change, changePercent, volume, marketCap };

struct MoverSectionSortState {
    MoverSortColumn column = MoverSortColumn::rank;
    bool ascending = true;

    MoverSectionSortState copyWith(bool newAscending) const { return {column, newAscending}; }
    bool operator==(const MoverSectionSortState &) const = default;
};

// "gainers", "losers", "most_active", in page order.
ORVEX_APP_EXPORT const QStringList &moverSectionKeys();
ORVEX_APP_EXPORT QString moverSectionTitle(const QString &key);
ORVEX_APP_EXPORT const QList<MoverStock> &moverSectionRows(
    const MoversData &data, const QString &key);

// Stable: ties keep the server order in either direction.
ORVEX_APP_EXPORT QList<MoverStock> sortedMoverRows(
    const QList<MoverStock> &rows, MoverSectionSortState sort);
// Same column flips the direction; another starts ascending for texts and rank, else descending.
ORVEX_APP_EXPORT MoverSectionSortState nextMoverSort(
    MoverSectionSortState current, MoverSortColumn column);

using MoverSorts = QHash<QString, MoverSectionSortState>;
// The symbols of the rows on screen, in page order, each once.
ORVEX_APP_EXPORT QStringList visibleMoverSymbols(
    const MoversData &data, const QSet<QString> &expanded, const MoverSorts &sorts);

// "Show Top 4" while expanded, "Show Full Top <n>" while collapsed; none for 4 rows or fewer.
ORVEX_APP_EXPORT QString moverToggleLabel(bool expanded, qsizetype rows);
inline constexpr int kMoversCollapsedRows = 4;

// The sections a load starts with: the saved ones, or all without a saved state.
ORVEX_APP_EXPORT QSet<QString> initialExpandedSections(const MoversData &data);
// The preference value: the keys sorted and joined with ",".
ORVEX_APP_EXPORT QString expandedSectionsValue(const QSet<QString> &expanded);

// Polls between full sparkline refreshes at the poller's interval.
ORVEX_APP_EXPORT int ticksPerSparklineRefresh(
    std::chrono::milliseconds interval, std::chrono::milliseconds refreshPeriod);

} // namespace orvex
