/*
 * Reads the data of a table widget from JSON into plain value records: columns, rows with their
 * cells, and the counts and notes around them. PanelTableData::fromJson drives the others, passing
 * each column and row object down, and a row passes down its cells. Values are copied out, so the
 * records do not depend on the answer's tree. Fields of the wrong kind fall back to defaults
 * instead of failing the whole table.
 */
#include "app/panels/panel_table_data.h"

namespace orvex {

using namespace panel_json;

namespace {

// A text that names no zone (a plain date) stays in local time; others are held in UTC.
std::optional<QDateTime> cellTime(const Value *value)
{
    const std::optional<QDateTime> utc = _time(value);
    if (!utc)
        return std::nullopt;
    // Reached only when a time was read, so the value is known to be a string.
    // "2024-05-01T10:00:00+02:00" names its offset and is returned as 08:00 UTC.
    const QString text = toQString(value->get_string());
    const bool zoned = QDateTime::fromString(text, Qt::ISODateWithMs).timeSpec() != Qt::LocalTime;
    // toLocalTime changes how the moment is expressed, not the moment itself.
    return zoned ? utc : std::optional(utc->toLocalTime());
}

} // namespace

PanelTableColumn PanelTableColumn::fromJson(const Object &json)
{
    return {
        .id = text(json, "id"),
        .label = text(json, "label"),
        .kind = text(json, "kind", QStringLiteral("text")),
        .format = text(json, "format", QStringLiteral("text")),
        .unit = text(json, "unit"),
        .metricId = textOrNull(json, "metric_id"),
    };
}

PanelTableCell PanelTableCell::fromJson(const Object &json)
{
    // Copied as it is, whatever its kind. An explicit null and a missing key both end as a null
    // value.
    const Value *value = json.if_contains("value");
    return {
        .value = value ? *value : Value(),
        .status = text(json, "status", QStringLiteral("ok")),
        .source = textOrNull(json, "source"),
        .period = textOrNull(json, "period"),
        .note = textOrNull(json, "note"),
        .url = textOrNull(json, "url"),
        .currency = textOrNull(json, "currency"),
        .asOf = cellTime(at(json, "as_of")),
    };
}

// A linear search in column order. The pointer leads into this row's list and must not outlive it
// or a change to it.
const PanelTableCell *PanelTableRow::cell(const QString &columnId) const
{
    for (const auto &[id, cell] : cells)
        if (id == columnId)
            return &cell;
    return nullptr;
}

PanelTableRow PanelTableRow::fromJson(const Object &json)
{
    PanelTableRow row {text(json, "id"), text(json, "symbol"), text(json, "name"), {}};
    // A cell that is no object is kept as an empty one with a null value and status "ok", so its
    // column id can still be found.
    for (const auto &entry : _json(at(json, "cells")))
        row.cells.append({toQString(entry.key()), PanelTableCell::fromJson(_json(&entry.value()))});
    return row;
}

PanelTableData PanelTableData::fromJson(const Object &json)
{
    PanelTableData data;
    data.widgetId = text(json, "widget_id");
    data.status = text(json, "status", QStringLiteral("ok"));
    data.asOf = _time(at(json, "as_of"));
    for (const Object *column : _jsonList(at(json, "columns")))
        data.columns.append(PanelTableColumn::fromJson(*column));
    for (const Object *row : _jsonList(at(json, "rows")))
        data.rows.append(PanelTableRow::fromJson(*row));
    data.total = _intOrNull(at(json, "total"));
    data.shown = _intOrNull(at(json, "shown"));
    data.truncated = flag(json, "truncated");
    data.notes = _strings(at(json, "notes"));
    return data;
}

} // namespace orvex
