#include "app/panels/tables/table_rows.h"

#include "app/panels/tables/table_format.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace orvex {

using namespace panel_json;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// One row's value under one key, read once before sorting.
struct SortValue {
    bool missing = true;
    bool numeric = false;
    double number = 0;
    QString folded;
};

SortValue sortValue(const PanelTableRow &row, const QString &columnId, bool numberColumn)
{
    SortValue out;
    Value symbol;
    const Value *value = nullptr;
    if (columnId == u"symbol") {
        symbol = Value(row.symbol.toStdString());
        value = &symbol;
    } else if (const PanelTableCell *cell = row.cell(columnId);
               cell && cell->status != u"unavailable") {
        value = &cell->value;
    }
    if (!value || value->is_null() || (value->is_string() && value->get_string().empty())
        || (value->is_number() && !std::isfinite(value->to_number<double>())))
        return out;
    out.missing = false;
    if (numberColumn) {
        out.numeric = value->is_number();
        out.number = out.numeric ? value->to_number<double>() : 0;
    } else {
        out.folded = foldTableText(tablePlainText(*value));
    }
    return out;
}

int compareValues(const SortValue &a, const SortValue &b, bool numberColumn, bool descending)
{
    if (a.missing || b.missing)
        return a.missing == b.missing ? 0 : (a.missing ? 1 : -1);
    int result = 0;
    if (numberColumn) {
        if (a.numeric != b.numeric)
            return a.numeric ? -1 : 1;
        if (a.numeric)
            result = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    } else {
        result = naturalCompareFolded(a.folded, b.folded);
    }
    return descending ? -result : result;
}

PanelTableCell staleCopy(PanelTableCell cell)
{
    cell.status = QStringLiteral("stale");
    return cell;
}

bool earlier(const PanelTableCell &a, const PanelTableCell &b)
{
    return a.asOf && b.asOf && *a.asOf < *b.asOf;
}

void putCell(PanelTableRow &row, const QString &columnId, PanelTableCell cell)
{
    for (auto &[id, existing] : row.cells)
        if (id == columnId) {
            existing = std::move(cell);
            return;
        }
    row.cells.append({columnId, std::move(cell)});
}

PanelTableRow mergedFullRow(const PanelTableRow &incoming, const PanelTableRow &current)
{
    PanelTableRow row = incoming;
    for (auto &[id, cell] : row.cells)
        if (const PanelTableCell *old = current.cell(id);
            old && cell.status != u"unavailable" && earlier(cell, *old))
            cell = *old;
    return row;
}

void mergeQuoteRow(PanelTableRow &row, const PanelTableRow &incoming, const QStringList &columnIds)
{
    for (const auto &[id, cell] : incoming.cells) {
        if (!columnIds.contains(id))
            continue;
        const PanelTableCell *old = row.cell(id);
        if (old && earlier(cell, *old))
            continue;
        if (cell.status == u"unavailable" && old && !old->value.is_null()) {
            PanelTableCell kept = staleCopy(*old);
            if (cell.note)
                kept.note = cell.note;
            putCell(row, id, std::move(kept));
            continue;
        }
        putCell(row, id, cell);
    }
}

} // namespace

QString tableDataModeName(TableDataMode mode)
{
    return mode == TableDataMode::full ? QStringLiteral("full") : QStringLiteral("quotes");
}

QString foldTableText(const QString &text)
{
    static const QString accented = QStringLiteral("àáâãäåçèéêëìíîïñòóôõöùúûüýÿ");
    static const QString plain = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyy");
    QString folded = text.toLower();
    for (QChar &c : folded)
        if (c.unicode() >= 0xE0)
            if (const qsizetype at = accented.indexOf(c); at >= 0)
                c = plain[at];
    return folded;
}

int naturalCompareFolded(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitsA = isDigit(a[i]);
        const bool digitsB = isDigit(b[j]);
        qsizetype endA = i;
        while (endA < a.size() && isDigit(a[endA]) == digitsA)
            ++endA;
        qsizetype endB = j;
        while (endB < b.size() && isDigit(b[endB]) == digitsB)
            ++endB;
        if (digitsA != digitsB)
            return digitsA ? -1 : 1;
        QStringView runA = a.sliced(i, endA - i);
        QStringView runB = b.sliced(j, endB - j);
        if (digitsA) {
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.sliced(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.sliced(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
        }
        if (const int order = runA.compare(runB); order != 0)
            return order < 0 ? -1 : 1;
        i = endA;
        j = endB;
    }
    // Equal so far: the text with fewer runs first. Both ended together, or one still has runs.
    const bool restA = i < a.size();
    const bool restB = j < b.size();
    return restA == restB ? 0 : (restA ? 1 : -1);
}

int naturalCompare(const QString &a, const QString &b)
{
    return naturalCompareFolded(foldTableText(a), foldTableText(b));
}

QList<PanelTableRow> sortTableRows(const QList<PanelTableRow> &rows, const QList<TableSort> &sorts,
    const QList<PanelTableColumn> &columns)
{
    if (sorts.isEmpty())
        return rows;
    QHash<QString, QString> kinds;
    for (const PanelTableColumn &column : columns)
        kinds.insert(column.id, column.kind);
    const qsizetype n = rows.size();
    std::vector<std::vector<SortValue>> keys(std::size_t(sorts.size()));
    std::vector<bool> numberKey(std::size_t(sorts.size()));
    for (qsizetype k = 0; k < sorts.size(); ++k) {
        numberKey[std::size_t(k)] = kinds.value(sorts[k].columnId) == u"number";
        keys[std::size_t(k)].reserve(std::size_t(n));
        for (const PanelTableRow &row : rows)
            keys[std::size_t(k)].push_back(
                sortValue(row, sorts[k].columnId, numberKey[std::size_t(k)]));
    }
    std::vector<QString> symbols;
    symbols.reserve(std::size_t(n));
    for (const PanelTableRow &row : rows)
        symbols.push_back(foldTableText(row.symbol));
    std::vector<qsizetype> order(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (const int result = compareValues(keys[k][std::size_t(a)], keys[k][std::size_t(b)],
                    numberKey[k], sorts[qsizetype(k)].direction == TableSortDirection::desc))
                return result < 0;
        if (const int result
            = naturalCompareFolded(symbols[std::size_t(a)], symbols[std::size_t(b)]))
            return result < 0;
        return rows[a].symbol < rows[b].symbol;
    });
    QList<PanelTableRow> sorted;
    sorted.reserve(n);
    for (const qsizetype i : order)
        sorted.append(rows[i]);
    return sorted;
}

std::optional<PanelTableData> mergeTableData(const std::optional<PanelTableData> &current,
    const PanelTableData &incoming, TableDataMode mode)
{
    if (!current || current->widgetId != incoming.widgetId)
        return mode == TableDataMode::full ? std::optional(incoming) : current;
    QHash<QString, qsizetype> index;
    if (mode == TableDataMode::full) {
        const QList<PanelTableRow> &old = current->rows;
        index.reserve(old.size());
        for (qsizetype i = 0; i < old.size(); ++i)
            index.insert(old[i].id, i);
        PanelTableData merged = incoming;
        for (PanelTableRow &row : merged.rows)
            if (const auto found = index.constFind(row.id); found != index.cend())
                row = mergedFullRow(row, old[*found]);
        return merged;
    }
    index.reserve(incoming.rows.size());
    for (qsizetype i = 0; i < incoming.rows.size(); ++i)
        index.insert(incoming.rows[i].id, i);
    QStringList columnIds;
    for (const PanelTableColumn &column : incoming.columns)
        columnIds.append(column.id);
    PanelTableData merged = *current;
    for (PanelTableRow &row : merged.rows)
        if (const auto found = index.constFind(row.id); found != index.cend())
            mergeQuoteRow(row, incoming.rows[*found], columnIds);
    return merged;
}

PanelTableData markTableStale(
    const PanelTableData &data, TableDataMode mode, const QStringList &quoteColumnIds)
{
    PanelTableData marked = data;
    for (PanelTableRow &row : marked.rows)
        for (auto &[id, cell] : row.cells)
            if (cell.status == u"ok"
                && (mode == TableDataMode::full || quoteColumnIds.contains(id)))
                cell.status = QStringLiteral("stale");
    marked.status = QStringLiteral("stale");
    return marked;
}

bool ownershipTablePending(const PanelTableData &data)
{
    for (const PanelTableRow &row : data.rows)
        for (const auto &[id, cell] : row.cells)
            if (cell.source == u"get_institutional_ownership"
                && cell.note.value_or(QString()).contains(u"pending"))
                return true;
    return false;
}

} // namespace orvex
