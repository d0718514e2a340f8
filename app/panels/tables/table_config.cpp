/*
 * Reads a table's configuration from a widget's JSON, turns it into a recipe or a query key, and
 * computes edited versions of it. fromWidget() copies what it needs, and each column keeps its raw
 * object, so column fields that this code does not interpret still reach toRecipe(). The editing
 * functions leave their arguments alone and return a new list or configuration; adding, removing
 * or moving a column returns the input unchanged when the request cannot be met. Sorts and chart
 * axes refer to columns by id, so removing a column has to update them too.
 */
#include "app/panels/tables/table_config.h"

#include "app/panels/panel_widget.h"

#include <algorithm>
#include <cmath>

namespace orvex {

using namespace panel_json;

namespace {

std::string jsonText(const QString &text)
{
    return text.toStdString();
}

// Treats an empty text like a missing one, so a caller that gets a value can use it without a
// further check.
std::optional<QString> nonEmptyText(const Object &json, std::string_view key)
{
    const std::optional<QString> value = textOrNull(json, key);
    return value && !value->isEmpty() ? value : std::nullopt;
}

// Returns a copy, so the configuration does not depend on the lifetime of the widget's JSON. A
// value that is not an object counts as absent.
std::optional<Object> objectCopy(const Object &json, std::string_view key)
{
    const Value *value = at(json, key);
    return value && value->is_object() ? std::optional<Object>(value->get_object()) : std::nullopt;
}

boost::json::array rawColumns(const QList<TableColumnRecipe> &columns)
{
    boost::json::array items;
    for (const TableColumnRecipe &column : columns)
        items.emplace_back(column.raw());
    return items;
}

} // namespace

boost::json::object TableSort::toJson() const
{
    return {{"column_id", jsonText(columnId)},
        {"direction", direction == TableSortDirection::asc ? "asc" : "desc"}};
}

// Entries with an unknown direction or without a column id are skipped. The others keep their
// order, which is the sort priority.
QList<TableSort> TableSort::listFrom(const Value *value)
{
    QList<TableSort> sorts;
    for (const Object *item : _jsonList(value)) {
        const QString direction = text(*item, "direction");
        const QString columnId = text(*item, "column_id");
        if ((direction != u"asc" && direction != u"desc") || columnId.isEmpty())
            continue;
        sorts.append(
            {columnId, direction == u"asc" ? TableSortDirection::asc : TableSortDirection::desc});
    }
    return sorts;
}

QString TableColumnRecipe::id() const
{
    return text(_raw, "id");
}

std::optional<QString> TableColumnRecipe::metricId() const
{
    return nonEmptyText(_raw, "metric_id");
}

QString TableColumnRecipe::label() const
{
    return text(_raw, "label");
}

std::optional<QString> TableColumnRecipe::sourceTool() const
{
    return textOrNull(_json(at(_raw, "source")), "tool");
}

QStringList TableColumnRecipe::sourcePath() const
{
    return _strings(at(_json(at(_raw, "source")), "path"));
}

PanelTableConfig PanelTableConfig::fromWidget(const PanelWidget &widget)
{
    const Object &raw = widget.json();
    PanelTableConfig config;
    config.title = widget.title();
    // Rows always end up as an object, empty if missing, while chart and display stay unset when
    // absent.
    config.rows = objectCopy(raw, "rows").value_or(Object());
    for (const Object *column : widget.columns())
        config.columns.append(TableColumnRecipe(*column));
    config.sorts = TableSort::listFrom(at(raw, "sorts"));
    config.view = textOrNull(raw, "view");
    config.chart = objectCopy(raw, "chart");
    config.display = objectCopy(raw, "display");
    return config;
}

bool PanelTableConfig::operator==(const PanelTableConfig &other) const
{
    // An absent object and an empty one are different. Once both sides are known to agree on
    // presence, testing a alone is enough before the two are dereferenced.
    const auto sameObject = [](const std::optional<Object> &a, const std::optional<Object> &b) {
        return a.has_value() == b.has_value() && (!a || jsonEquals(*a, *b));
    };
    return title == other.title && jsonEquals(rows, other.rows) && columns == other.columns
        && sorts == other.sorts && view == other.view && sameObject(chart, other.chart)
        && sameObject(display, other.display);
}

boost::json::object PanelTableConfig::toRecipe() const
{
    boost::json::array sortItems;
    for (const TableSort &sort : sorts)
        sortItems.emplace_back(sort.toJson());
    boost::json::object recipe {{"title", jsonText(title)}, {"rows", rows},
        {"columns", rawColumns(columns)}, {"sorts", std::move(sortItems)}};
    // View and chart get a key only when they are set, so the recipe carries no null for them.
    if (view)
        recipe["view"] = jsonText(*view);
    if (chart)
        recipe["chart"] = *chart;
    return recipe;
}

// An unset argument means "keep the present value", so this cannot remove a chart. An empty list
// is a value and does replace the old columns or sorts.
PanelTableConfig PanelTableConfig::copyWith(std::optional<QList<TableColumnRecipe>> newColumns,
    std::optional<QList<TableSort>> newSorts, std::optional<Object> newChart) const
{
    PanelTableConfig next = *this;
    if (newColumns)
        next.columns = std::move(*newColumns);
    if (newSorts)
        next.sorts = std::move(*newSorts);
    if (newChart)
        next.chart = std::move(*newChart);
    return next;
}

// If two columns share an id, the later one replaces the earlier one.
QHash<QString, TableColumnRecipe> PanelTableConfig::columnsById() const
{
    QHash<QString, TableColumnRecipe> byId;
    for (const TableColumnRecipe &column : columns)
        byId.insert(column.id(), column);
    return byId;
}

TableSignColors PanelTableConfig::signColors() const
{
    const QString setting = display ? text(*display, "sign_colors") : QString();
    if (setting == u"all")
        return TableSignColors::all;
    if (setting == u"off")
        return TableSignColors::off;
    // A missing setting and an unknown one both end here.
    return TableSignColors::changes;
}

bool PanelTableConfig::isScreen() const
{
    return text(rows, "kind") == u"screen";
}

// A limit that is missing or not a number gives no value, and the caller chooses the fallback;
// tableScreenSummary() uses the shown count.
std::optional<qint64> PanelTableConfig::limit() const
{
    const Value *value = at(rows, "limit");
    if (!value || !value->is_number())
        return std::nullopt;
    return _intOrNull(value);
}

// The filters are stored as JSON text inside a string and have to be parsed separately. Blank
// text, text that does not parse and JSON that is not an object all give an empty object.
Object PanelTableConfig::screenFilters() const
{
    const QString filters = text(rows, "filters_json");
    if (filters.trimmed().isEmpty())
        return {};
    boost::system::error_code error;
    // This overload reports a syntax error through the error code instead of throwing.
    const Value decoded = boost::json::parse(filters.toStdString(), error);
    if (error || !decoded.is_object())
        return {};
    return decoded.get_object();
}

// Two configurations with the same rows and the same columns in another order give the same key,
// so price, volume equals volume, price. Title, sorts, view, chart and display are left out, and
// changing them keeps the key. The columns enter with their whole raw object, so a new label does
// change it.
QString PanelTableConfig::queryKey() const
{
    QList<TableColumnRecipe> byId = columns;
    std::stable_sort(byId.begin(), byId.end(),
        [](const TableColumnRecipe &a, const TableColumnRecipe &b) { return a.id() < b.id(); });
    const Object key {{"rows", rows}, {"columns", rawColumns(byId)}};
    return toQString(boost::json::serialize(key));
}

// First removes any sort on the same column, so a column never appears twice through this call,
// then puts the new one first or second. With sorts A, B, C, adding D as primary gives D, A, B;
// otherwise it gives A, D, B.
QList<TableSort> setTableSort(const QList<TableSort> &sorts, const QString &columnId,
    TableSortDirection direction, bool primary)
{
    QList<TableSort> others;
    for (const TableSort &sort : sorts)
        if (sort.columnId != columnId)
            others.append(sort);
    const TableSort key {columnId, direction};
    QList<TableSort> result;
    if (primary) {
        result = QList<TableSort> {key} + others;
    } else {
        // mid() copes with a short list: with no other sort the new key simply becomes the first.
        result = others.mid(0, 1);
        result.append(key);
        result.append(others.mid(1));
    }
    // At most three sorts are kept, and the lowest priority is the one that drops out.
    return result.mid(0, 3);
}

// Each call moves a column one step from unsorted to ascending, to descending and back to
// unsorted. Without additive the result holds this column alone or nothing. From A ascending, B
// descending, a plain click on B clears everything, while an additive one leaves A ascending.
QList<TableSort> cycleTableSort(
    const QList<TableSort> &sorts, const QString &columnId, bool additive)
{
    const auto current = std::find_if(sorts.begin(), sorts.end(),
        [&columnId](const TableSort &sort) { return sort.columnId == columnId; });
    // Stays unset when the column is already descending, which stands for removing its sort.
    std::optional<TableSortDirection> next;
    if (current == sorts.end())
        next = TableSortDirection::asc;
    else if (current->direction == TableSortDirection::asc)
        next = TableSortDirection::desc;
    if (!additive)
        return next ? QList<TableSort> {{columnId, *next}} : QList<TableSort> {};
    QList<TableSort> result;
    if (!next) {
        for (const TableSort &sort : sorts)
            if (sort.columnId != columnId)
                result.append(sort);
        return result;
    }
    if (current != sorts.end()) {
        result = sorts;
        // The direction changes in place, so the column keeps its priority.
        result[current - sorts.begin()].direction = *next;
        return result;
    }
    // A new sort goes last and the list stays within three: A, B, C plus D becomes A, B, D.
    result = sorts.mid(0, 2);
    result.append({columnId, *next});
    return result;
}

// Looks at both ids, since a column may carry an id of its own that differs from its metric.
bool tableHasMetric(const PanelTableConfig &config, const QString &id)
{
    return std::any_of(
        config.columns.begin(), config.columns.end(), [&id](const TableColumnRecipe &column) {
            return column.id() == id || column.metricId() == id;
        });
}

// The new column uses the metric id as its own id. The check for an existing id or metric keeps
// that id unique, which the sorts and the lookup by id rely on.
PanelTableConfig addTableColumn(const PanelTableConfig &config, const PanelMetricEntry &entry)
{
    if (config.columns.size() >= PanelTableConfig::kMaxColumns || tableHasMetric(config, entry.id))
        return config;
    QList<TableColumnRecipe> columns = config.columns;
    columns.append(TableColumnRecipe({{"id", jsonText(entry.id)}, {"label", jsonText(entry.label)},
        {"metric_id", jsonText(entry.id)}}));
    return config.copyWith(std::move(columns), std::nullopt);
}

PanelTableConfig removeTableColumn(const PanelTableConfig &config, const QString &columnId)
{
    const auto named
        = [&columnId](const TableColumnRecipe &column) { return column.id() == columnId; };
    // A table with a single column keeps it, and an id that matches nothing leaves the
    // configuration as it was.
    if (config.columns.size() <= 1
        || std::none_of(config.columns.begin(), config.columns.end(), named))
        return config;
    QList<TableColumnRecipe> columns;
    for (const TableColumnRecipe &column : config.columns)
        if (!named(column))
            columns.append(column);
    // Sorts on the removed column go with it, as they would otherwise name a column that the table
    // no longer has.
    QList<TableSort> sorts;
    for (const TableSort &sort : config.sorts)
        if (sort.columnId != columnId)
            sorts.append(sort);
    std::optional<Object> chart = config.chart;
    if (chart) {
        // Gives the value an axis should have: the fallback if it named the removed column, its
        // old value otherwise, or null if it had none.
        const auto axis = [&](std::string_view key, const Value &fallback) {
            const Value *old = at(*chart, key);
            const bool removed
                = old && old->is_string() && toQString(old->get_string()) == columnId;
            return removed ? fallback : (old ? *old : Value());
        };
        // The x axis falls back to the fixed symbol column and the y axis to the first column
        // left. Removing price from price, volume turns a y axis on price into one on volume.
        const Value x = axis("x_column_id", Value("symbol"));
        const Value y = axis("y_column_id", Value(jsonText(columns.first().id())));
        (*chart)["x_column_id"] = x;
        (*chart)["y_column_id"] = y;
    }
    return config.copyWith(std::move(columns), std::move(sorts), std::move(chart));
}

// The target index is taken before the column is lifted out, so a column moved to the right lands
// after the target and one moved to the left lands before it. In A, B, C, moving A to C gives B,
// C, A, and moving C to A gives C, A, B.
QList<TableColumnRecipe> reorderTableColumns(
    const QList<TableColumnRecipe> &columns, const QString &fromId, const QString &toId)
{
    const auto indexOf = [&columns](const QString &id) -> qsizetype {
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns[i].id() == id)
                return i;
        return -1;
    };
    const qsizetype from = indexOf(fromId);
    const qsizetype to = indexOf(toId);
    if (from < 0 || to < 0 || from == to)
        return columns;
    QList<TableColumnRecipe> moved = columns;
    const TableColumnRecipe column = moved.takeAt(from);
    moved.insert(to, column);
    return moved;
}

// A column qualifies by its metric or by having get_quote as its source tool, so one with another
// metric can still be included.
QStringList tableQuoteColumnIds(const QList<TableColumnRecipe> &columns)
{
    static const QStringList quoteMetrics {QStringLiteral("price"), QStringLiteral("price_change"),
        QStringLiteral("price_change_percent"), QStringLiteral("market_cap"),
        QStringLiteral("volume")};
    QStringList ids;
    for (const TableColumnRecipe &column : columns)
        if (quoteMetrics.contains(column.metricId().value_or(QString()))
            || column.sourceTool() == u"get_quote")
            ids.append(column.id());
    // Sorted so that the result does not depend on the order of the columns, and moving a column
    // gives an equal list.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace orvex
