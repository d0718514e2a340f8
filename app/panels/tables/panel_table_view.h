#pragma once

#include "app/app_export.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/tables/table_config.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// The fixed first column: "Symbol" when a column shows the name, else "Company".
ORVEX_APP_EXPORT PanelTableColumn tableFixedColumn(const PanelTableConfig &config);
ORVEX_APP_EXPORT bool tableHasNameColumn(const PanelTableConfig &config);
// Each configured column as the data describes it, or a text placeholder before data comes.
ORVEX_APP_EXPORT QList<PanelTableColumn> resolvedTableColumns(
    const PanelTableConfig &config, const std::optional<PanelTableData> &data);
// Base width by kind, widened for long headers; spread over `available` when they fit in it.
ORVEX_APP_EXPORT QList<int> tableColumnWidths(
    const QList<PanelTableColumn> &columns, int available);

ORVEX_APP_EXPORT QString tableSortGuide(
    const QList<TableSort> &sorts, const QList<PanelTableColumn> &columns);
ORVEX_APP_EXPORT QString tableScreenSummary(
    const PanelTableConfig &config, const PanelTableData &data);
ORVEX_APP_EXPORT QString tableSortTooltip(
    const QString &label, const QList<TableSort> &sorts, const QString &columnId);
ORVEX_APP_EXPORT QString tableCompareTooltip(qsizetype selected);
// The snack bar after adding to Favorites: all added, or what was added before the failure.
ORVEX_APP_EXPORT QString tableFavoritesMessage(
    const QStringList &added, qsizetype asked, const std::optional<QString> &failure);
ORVEX_APP_EXPORT QString tableExportMessage(qsizetype rows);
ORVEX_APP_EXPORT QStringList tableNotes(const PanelTableData &data);

} // namespace orvex
