#pragma once

#include "app/app_export.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/tables/table_config.h"

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace orvex {

enum class TableSign { none, negative, positive };

struct DisclosurePosition {
    double left = 0;
    double top = 0;
    bool operator==(const DisclosurePosition &) const = default;
};

// The decimal text of `x` worked out on its shortest decimal digits, never on binary fractions:
// `shift` moves the point (2 gives per cent), halves round up by the first dropped digit, the
// integer part is grouped with commas and -0 shows as 0.
ORVEX_APP_EXPORT QString tableDecimal(
    double x, int maxFraction = 2, int minFraction = 0, int shift = 0);
// A value's text in a cell of `column`: "—" when missing or unavailable. A "percent" column
// alone multiplies by 100; the size of a value is never taken as a hint.
ORVEX_APP_EXPORT QString formatTableValue(
    const PanelTableCell *cell, const PanelTableColumn &column, bool compact = true);
ORVEX_APP_EXPORT QString formatCount(double n);
// A stamp in New York time ("Jul 1, 1:05 PM EDT"), a plain date as its calendar day.
ORVEX_APP_EXPORT QString formatTableStamp(const QString &text);
// An instant held in UTC in New York time; one held in local time (a plain date) as its day.
ORVEX_APP_EXPORT QString formatCellStamp(const std::optional<QDateTime> &instant);

// The JSON-style text of a value: "null" for none, numbers as JSON writes them.
ORVEX_APP_EXPORT QString tablePlainText(const panel_json::Value &value);

// CSV of the rows under `columns` ("symbol" is the row's symbol); fields always quoted except
// finite numbers, and a text that a spreadsheet would read as a formula gets a leading "'".
ORVEX_APP_EXPORT QString tableCsv(
    const QList<PanelTableColumn> &columns, const QList<PanelTableRow> &rows);
ORVEX_APP_EXPORT QString tableCsvFile(
    const QList<PanelTableColumn> &columns, const QList<PanelTableRow> &rows);
ORVEX_APP_EXPORT QString tableCsvFileName(const QString &title);
ORVEX_APP_EXPORT QString csvCell(const panel_json::Value &value);

ORVEX_APP_EXPORT QString compactTableHeader(const QString &label);
ORVEX_APP_EXPORT QString tableSourceLabel(const std::optional<QString> &tool);
ORVEX_APP_EXPORT bool tableHasFinraSource(const QList<TableColumnRecipe> &columns);
ORVEX_APP_EXPORT bool isChangeColumn(const QString &columnId, const TableColumnRecipe *recipe);
ORVEX_APP_EXPORT TableSign signColorOf(const PanelTableCell *cell, const PanelTableColumn &column,
    TableSignColors signColors, const TableColumnRecipe *recipe);
// Below the anchor when it fits, else above, else at the top; right edges aligned; never
// closer than 8 px to an edge of the overlay.
ORVEX_APP_EXPORT DisclosurePosition tableDisclosurePosition(
    const QRectF &anchor, const QSizeF &child, const QSizeF &overlay);

} // namespace orvex
