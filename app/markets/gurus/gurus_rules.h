#pragma once

#include "app/app_export.h"
#include "app/models/gurus.h"

#include <QList>
#include <QString>

#include <optional>

// The gurus page's rules as pure functions: which managers show in which order, the figures
// of the hero tiles and the columns of its grids.
namespace orvex::gurus {

// The managers whose name, short name or description contains `filter` (case ignored, blanks
// kept), sorted by "name", "concentration" (top five weight) or assets; equal keys keep the
// server's order, and a missing figure counts 0.
ORVEX_APP_EXPORT QList<Guru> filteredAndSorted(
    const QList<Guru> &gurus, const QString &filter, const QString &sort);
// The sum of the managers' assets, missing ones as 0.
ORVEX_APP_EXPORT double totalAssets(const QList<Guru> &gurus);
// The consensus label, else the first manager's quarter, else "13F Season".
ORVEX_APP_EXPORT QString latestFilingQuarter(
    const std::optional<ConsensusPayload> &consensus, const QList<Guru> &gurus);
// Manager cards per row at `width`.
ORVEX_APP_EXPORT int cardColumns(double width);
// Hero or key-figure tiles per row at `width`.
ORVEX_APP_EXPORT int tileColumns(double width);
// An item's width among `columns` with `gap` between them.
ORVEX_APP_EXPORT double itemWidth(double width, int columns, double gap);
// The first four names, then ", +n more".
ORVEX_APP_EXPORT QString topHolders(const QStringList &names);
// "25 OF 120": the holdings shown and the total when above 0.
ORVEX_APP_EXPORT QString holdingsCountBadge(const Guru &guru);

enum class ActionTone { none, positive, negative, muted };
// The badge of a holding's action: nothing for none or empty.
ORVEX_APP_EXPORT ActionTone actionTone(const std::optional<QString> &action);

} // namespace orvex::gurus
