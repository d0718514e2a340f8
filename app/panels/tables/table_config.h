#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"
#include "app/panels/tables/metric_catalog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

class PanelWidget;

enum class TableSortDirection { asc, desc };
// Which numbers get a sign colour.
enum class TableSignColors { changes, all, off };

struct ORVEX_APP_EXPORT TableSort {
    QString columnId;
    TableSortDirection direction = TableSortDirection::asc;

    bool operator==(const TableSort &) const = default;
    boost::json::object toJson() const;
    // Items with a column id and a direction of exactly "asc" or "desc"; others are skipped.
    static QList<TableSort> listFrom(const panel_json::Value *value);
};

// One configured column; every property is read from its JSON map as configured, so keys this
// client does not know travel back untouched.
class ORVEX_APP_EXPORT TableColumnRecipe {
public:
    explicit TableColumnRecipe(panel_json::Object raw) : _raw(std::move(raw)) { }

    const panel_json::Object &raw() const { return _raw; }
    QString id() const;
    std::optional<QString> metricId() const;
    QString label() const;
    std::optional<QString> sourceTool() const;
    QStringList sourcePath() const;

    bool operator==(const TableColumnRecipe &other) const
    {
        return panel_json::jsonEquals(_raw, other._raw);
    }

private:
    panel_json::Object _raw;
};

// The configuration a table widget carries. Every edit gives a new value.
struct ORVEX_APP_EXPORT PanelTableConfig {
    static constexpr qsizetype kMaxColumns = 20;

    QString title;
    panel_json::Object rows;
    QList<TableColumnRecipe> columns;
    QList<TableSort> sorts;
    std::optional<QString> view;
    std::optional<panel_json::Object> chart;
    std::optional<panel_json::Object> display;

    static PanelTableConfig fromWidget(const PanelWidget &widget);
    bool operator==(const PanelTableConfig &other) const;

    // What an "update_table" operation sends; the display options are not part of it.
    boost::json::object toRecipe() const;
    PanelTableConfig copyWith(std::optional<QList<TableColumnRecipe>> newColumns,
        std::optional<QList<TableSort>> newSorts,
        std::optional<panel_json::Object> newChart = std::nullopt) const;

    // A later column with the same id wins.
    QHash<QString, TableColumnRecipe> columnsById() const;
    TableSignColors signColors() const;
    bool isScreen() const;
    std::optional<qint64> limit() const;
    // The screen's filters: rows "filters_json" when it holds a JSON object, else empty.
    panel_json::Object screenFilters() const;
    // Changes only with the rows or the set of columns, not their order, sorts or display.
    QString queryKey() const;
};

// A choice of the column menu: the key of `columnId` becomes the first (primary) or the
// second; a table keeps at most three keys.
ORVEX_APP_EXPORT QList<TableSort> setTableSort(const QList<TableSort> &sorts,
    const QString &columnId, TableSortDirection direction, bool primary);
// A header click: ascending, descending, then no key. Shift (`additive`) keeps the other keys.
ORVEX_APP_EXPORT QList<TableSort> cycleTableSort(
    const QList<TableSort> &sorts, const QString &columnId, bool additive);

ORVEX_APP_EXPORT bool tableHasMetric(const PanelTableConfig &config, const QString &id);
ORVEX_APP_EXPORT PanelTableConfig addTableColumn(
    const PanelTableConfig &config, const PanelMetricEntry &entry);
// The last column is never removed; a chart axis on the removed column falls back.
ORVEX_APP_EXPORT PanelTableConfig removeTableColumn(
    const PanelTableConfig &config, const QString &columnId);
ORVEX_APP_EXPORT QList<TableColumnRecipe> reorderTableColumns(
    const QList<TableColumnRecipe> &columns, const QString &fromId, const QString &toId);
// The columns a quotes refresh may replace, sorted by id.
ORVEX_APP_EXPORT QStringList tableQuoteColumnIds(const QList<TableColumnRecipe> &columns);

} // namespace orvex
