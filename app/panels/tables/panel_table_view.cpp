/*
 * Turns a table's configuration and data into column lists, column widths and the texts shown
 * around the grid. The functions share no state: each works from its arguments and returns a new
 * value. resolvedTableColumns() joins the configured columns with the loaded ones, and its result
 * has the form that tableColumnWidths() and tableSortGuide() take. The table's rebuild uses the
 * fixed column, the sort guide, the screen summary, the compare tooltip and the notes.
 */
#include "app/panels/tables/panel_table_view.h"

#include "app/panels/tables/table_format.h"

#include <algorithm>

namespace orvex {

PanelTableColumn tableFixedColumn(const PanelTableConfig &config)
{
    return {QStringLiteral("symbol"),
        tableHasNameColumn(config) ? QStringLiteral("Symbol") : QStringLiteral("Company"),
        QStringLiteral("text"), QStringLiteral("text"), {}, std::nullopt};
}

bool tableHasNameColumn(const PanelTableConfig &config)
{
    // Either the metric or the column's own id is enough, so a name column without a metric id is
    // still recognised.
    return std::any_of(
        config.columns.begin(), config.columns.end(), [](const TableColumnRecipe &column) {
            return column.metricId() == u"company_name" || column.id() == u"company_name";
        });
}

QList<PanelTableColumn> resolvedTableColumns(
    const PanelTableConfig &config, const std::optional<PanelTableData> &data)
{
    QList<PanelTableColumn> columns;
    // The configuration decides which columns appear and in what order; loaded columns it does not
    // name are dropped. If the data repeats an id, the first one counts.
    for (const TableColumnRecipe &recipe : config.columns) {
        const QString id = recipe.id();
        std::optional<PanelTableColumn> found;
        if (data)
            for (const PanelTableColumn &column : data->columns)
                if (!found && column.id == id)
                    found = column;
        columns.append(found.value_or(PanelTableColumn {
            id, recipe.label(), QStringLiteral("text"), QStringLiteral("text"), {}, std::nullopt}));
    }
    return columns;
}

// The result has one width per column, in the same order. When the columns need more than the
// available width they keep their size, and the sum exceeds what was available.
QList<int> tableColumnWidths(const QList<PanelTableColumn> &columns, int available)
{
    QList<int> widths;
    int sum = 0;
    for (const PanelTableColumn &column : columns) {
        const int base = column.kind == u"number" ? 108
            : column.kind == u"date"              ? 120
            : column.kind == u"list"              ? 200
            : column.kind == u"link"              ? 160
                                                  : 150;
        // A header of 10 characters asks for 7 * 10 + 62 = 132, so a number column grows from 108
        // to 132. One of 30 characters would ask for 272 and is held at 240.
        const int width = std::max(
            base, std::min<int>(240, 7 * int(compactTableHeader(column.label).size()) + 62));
        widths.append(width);
        sum += width;
    }
    if (sum > 0 && available > sum) {
        const int extra = available - sum;
        int given = 0;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            // Shares are proportional and rounded down, and the last column takes what remains, so
            // the widths add up to the available space exactly. For 108 and 132 with 300
            // available, the extra 60 splits into 27 and 33, giving 135 and 165. The product is
            // formed in 64 bits so that it cannot overflow an int.
            const int share
                = i + 1 == widths.size() ? extra - given : int(qint64(extra) * widths[i] / sum);
            given += share;
            widths[i] += share;
        }
    }
    return widths;
}

QString tableSortGuide(const QList<TableSort> &sorts, const QList<PanelTableColumn> &columns)
{
    QStringList items;
    for (qsizetype i = 0; i < sorts.size(); ++i) {
        QString label = sorts[i].columnId;
        // The fixed column is not among the configured columns passed in, so it is named here. An
        // id that matches no column is shown as it is.
        if (label == u"symbol")
            label = QStringLiteral("Company");
        else
            for (const PanelTableColumn &column : columns)
                if (column.id == sorts[i].columnId) {
                    label = column.label;
                    break;
                }
        // Label and arrow go into a single arg() call, so a percent marker inside a label is not
        // taken for a placeholder.
        items.append(QStringLiteral("%1. %2 %3")
                         .arg(i + 1)
                         .arg(label,
                             sorts[i].direction == TableSortDirection::asc ? QStringLiteral("↑")
                                                                           : QStringLiteral("↓")));
    }
    return QStringLiteral("Sort: ") + items.join(QStringLiteral(" · "));
}

QString tableScreenSummary(const PanelTableConfig &config, const PanelTableData &data)
{
    const qint64 total = data.total.value_or(0);
    const qint64 shown = data.shown.value_or(qint64(data.rows.size()));
    QStringList items {QStringLiteral("Screen"),
        formatCount(double(total))
            + (total == 1 ? QStringLiteral(" match") : QStringLiteral(" matches"))};
    // The shown count appears only when it adds something: with 120 matches, 50 shown and a limit
    // of 50 the parts are Screen, 120 matches, showing 50, limit 50.
    if (data.truncated || shown != total)
        items.append(QStringLiteral("showing ") + formatCount(double(shown)));
    items.append(QStringLiteral("limit ") + formatCount(double(config.limit().value_or(shown))));
    return items.join(QStringLiteral(" · "));
}

QString tableSortTooltip(
    const QString &label, const QList<TableSort> &sorts, const QString &columnId)
{
    const QString tail = QStringLiteral(". Click to sort, Shift-click to add another sort.");
    // The priority is the position in the sort list counted from 1. A column that is not sorted
    // gets the short form below.
    for (qsizetype i = 0; i < sorts.size(); ++i)
        if (sorts[i].columnId == columnId)
            return QStringLiteral("Sort by %1, %2, priority %3")
                       .arg(label,
                           sorts[i].direction == TableSortDirection::asc
                               ? QStringLiteral("ascending")
                               : QStringLiteral("descending"))
                       .arg(i + 1)
                + tail;
    return QStringLiteral("Sort by ") + label + tail;
}

// Exactly 10 still gets the plain text; 11 is the first number that gets the note about the limit.
QString tableCompareTooltip(qsizetype selected)
{
    return selected > 10
        ? QStringLiteral("A comparison holds 10 companies; the first 10 selected are compared.")
        : QStringLiteral("Open these companies side by side in a new panel");
}

QString tableFavoritesMessage(
    const QStringList &added, qsizetype asked, const std::optional<QString> &failure)
{
    // The wording follows the number asked for. A single company is named, and value(0) yields an
    // empty string instead of failing if the list has no entry.
    if (!failure)
        return asked == 1 ? added.value(0) + QStringLiteral(" added to Favorites")
                          : QStringLiteral("%1 companies added to Favorites").arg(asked);
    if (added.isEmpty())
        return QStringLiteral("Could not add to Favorites: ") + *failure;
    return QStringLiteral("Added %1; then it stopped: %2")
        .arg(added.join(QStringLiteral(", ")), *failure);
}

QString tableExportMessage(qsizetype rows)
{
    return QStringLiteral("Exported %1 %2")
        .arg(rows)
        .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
}

// The status is one text, so at most one of the two status notes is added, ahead of the notes that
// come with the data.
QStringList tableNotes(const PanelTableData &data)
{
    QStringList notes;
    if (data.status == u"stale")
        notes.append(QStringLiteral("Some values are delayed. Open a cell for its source time."));
    if (data.status == u"partial")
        notes.append(
            QStringLiteral("Some values are unavailable; the remaining companies are shown."));
    notes.append(data.notes);
    return notes;
}

} // namespace orvex
