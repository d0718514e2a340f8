#pragma once

#include "app/app_export.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/tables/table_config.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// Which kind of answer is merged: the whole table, or its quote columns alone.
enum class TableDataMode { full, quotes };

ORVEX_APP_EXPORT QString tableDataModeName(TableDataMode mode);

// Lower case with the common Latin accents removed, as the natural order compares texts.
ORVEX_APP_EXPORT QString foldTableText(const QString &text);
// Runs of digits compare as numbers ("a2" < "a10", "007" = "7"), on folded texts.
ORVEX_APP_EXPORT int naturalCompare(const QString &a, const QString &b);
ORVEX_APP_EXPORT int naturalCompareFolded(QStringView a, QStringView b);

// A stable sort by up to three keys. Missing values come last and, in number columns, text
// after numbers, whatever the direction; ties fall to the symbols, then the original order.
ORVEX_APP_EXPORT QList<PanelTableRow> sortTableRows(const QList<PanelTableRow> &rows,
    const QList<TableSort> &sorts, const QList<PanelTableColumn> &columns);

// A full answer replaces the data but keeps a cell that is newer than the answer's; a quotes
// answer updates only its own columns and never creates data.
ORVEX_APP_EXPORT std::optional<PanelTableData> mergeTableData(
    const std::optional<PanelTableData> &current, const PanelTableData &incoming,
    TableDataMode mode);
// After a failed refresh: the "ok" cells the refresh would have replaced become "stale".
ORVEX_APP_EXPORT PanelTableData markTableStale(
    const PanelTableData &data, TableDataMode mode, const QStringList &quoteColumnIds);
// Some institutional-ownership figure is still being gathered.
ORVEX_APP_EXPORT bool ownershipTablePending(const PanelTableData &data);

} // namespace orvex
