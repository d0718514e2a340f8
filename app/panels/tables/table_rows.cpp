/*
 * Orders the rows of a table and merges refreshed data into the data already held. sortTableRows
 * reads key values through sortValue and ranks them with compareValues, which uses the natural
 * text order for columns that are not numeric. mergeTableData treats a full refresh as the new
 * base and a quotes refresh as a patch on the current rows, settling conflicts by the cells' asOf
 * times. Merging and marking stale work on copies and return them, so the data passed in stays
 * unchanged.
 */
#include "app/panels/tables/table_rows.h"

#include "app/panels/tables/table_format.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvex {

using namespace panel_json;

namespace {

// The keys read ahead; a table keeps three, and any further key is read when it decides.
constexpr std::size_t kMaxSortKeys = 3;

// Restricted to ASCII digits: QChar::isDigit also accepts digits of other scripts, which the run
// comparison in naturalCompareFolded could not rank by value.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// One row's value under one key, read once before sorting.
struct SortValue {
    bool missing = true;
    // Set for number columns alone, when the value really is a JSON number; text in such a column
    // leaves it false.
    bool numeric = false;
    double number = 0;
    QString folded;
};

// "symbol" is taken from the row itself, not from a cell. An unavailable cell counts as missing
// even when it still holds a value.
SortValue sortValue(const PanelTableRow &row, const QString &columnId, bool numberColumn)
{
    SortValue out;
    if (columnId == u"symbol") {
        out.missing = row.symbol.isEmpty();
        out.folded = foldTableText(row.symbol);
        return out;
    }
    const Value *value = nullptr;
    if (const PanelTableCell *cell = row.cell(columnId); cell && cell->status != u"unavailable") {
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

// Negative puts `a` first. Missing values return before the direction is applied, so they come
// last both ascending and descending.
int compareValues(const SortValue &a, const SortValue &b, bool numberColumn, bool descending)
{
    if (a.missing || b.missing)
        return a.missing == b.missing ? 0 : (a.missing ? 1 : -1);
    int result = 0;
    if (numberColumn) {
        // Text in a number column follows the numbers in both directions but precedes missing
        // values. Two such texts tie, which leaves the decision to the next key.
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

// False when either cell has no time or the times are equal; in those cases the merges let the
// incoming cell win.
bool earlier(const PanelTableCell &a, const PanelTableCell &b)
{
    return a.asOf && b.asOf && *a.asOf < *b.asOf;
}

// Replaces the cell in its place, or appends it when the row has none for that column.
void putCell(PanelTableRow &row, const QString &columnId, PanelTableCell cell)
{
    for (auto &[id, existing] : row.cells)
        if (id == columnId) {
            existing = std::move(cell);
            return;
        }
    row.cells.append({columnId, std::move(cell)});
}

// Starts from the incoming row, so a cell that only the current row has is dropped. The old cell
// survives just where the incoming one is older and not "unavailable"; an unavailable one replaces
// the old value.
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
        // This check comes before the unavailable case, so a late failure report cannot mark a
        // newer value as stale.
        if (old && earlier(cell, *old))
            continue;
        // A failed quote does not wipe out a known value: an old 10.5 stays, marked "stale", and
        // takes over the new note if there is one. With no old value to keep, the unavailable cell
        // itself goes in.
        if (cell.status == u"unavailable" && old && !old->value.is_null()) {
            // `old` points into the row that putCell is about to change, so the cell is copied
            // first.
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
    // The two strings pair up by position and must keep the same length. Lower-casing comes first,
    // so small letters are enough: "É" becomes "é", then "e". Letters not listed stay as they are.
    static const QString accented = QStringLiteral("àáâãäåçèéêëìíîïñòóôõöùúûüýÿ");
    static const QString plain = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyy");
    QString folded = text.toLower();
    // Most texts hold no accented letter: nothing to replace.
    const bool ascii
        = std::all_of(folded.cbegin(), folded.cend(), [](QChar c) { return c.unicode() < 0xE0; });
    if (ascii)
        return folded;
    for (QChar &c : folded)
        if (c.unicode() >= 0xE0)
            if (const qsizetype at = accented.indexOf(c); at >= 0)
                c = plain[at];
    return folded;
}

// Both texts must already be folded. They are compared as alternating runs of digits and other
// characters, so "item2" comes before "item10", and a digit run comes before a text run.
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
            // Without leading zeros the longer number is the larger, and equal lengths compare
            // digit by digit, so no conversion can overflow. One digit is always left, so "000"
            // equals "0".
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

// Zero does not mean identical: "AAPL" and "aapl", or "a07" and "a7", tie here. sortTableRows
// therefore compares the raw symbols afterwards.
int naturalCompare(const QString &a, const QString &b)
{
    return naturalCompareFolded(foldTableText(a), foldTableText(b));
}

QList<PanelTableRow> sortTableRows(const QList<PanelTableRow> &rows, const QList<TableSort> &sorts,
    const QList<PanelTableColumn> &columns)
{
    if (sorts.isEmpty())
        return rows;
    // A sort on a column that is not listed finds an empty kind and is compared as text.
    QHash<QString, QString> kinds;
    for (const PanelTableColumn &column : columns)
        kinds.insert(column.id, column.kind);
    const qsizetype n = rows.size();
    const std::size_t count = std::min<std::size_t>(std::size_t(sorts.size()), kMaxSortKeys);
    // Every row's values read once, side by side, so that comparing touches one place.
    struct Keyed {
        std::array<SortValue, kMaxSortKeys> values;
        qsizetype index = 0;
    };
    std::array<bool, kMaxSortKeys> numberKey {};
    std::array<bool, kMaxSortKeys> descending {};
    for (std::size_t k = 0; k < count; ++k) {
        numberKey[k] = kinds.value(sorts[qsizetype(k)].columnId) == u"number";
        descending[k] = sorts[qsizetype(k)].direction == TableSortDirection::desc;
    }
    std::vector<Keyed> keyed(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        keyed[std::size_t(i)].index = i;
        for (std::size_t k = 0; k < count; ++k)
            keyed[std::size_t(i)].values[k]
                = sortValue(rows[i], sorts[qsizetype(k)].columnId, numberKey[k]);
    }
    // The original index decides last, so the order is stable.
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        for (std::size_t k = 0; k < count; ++k)
            if (const int result
                = compareValues(a.values[k], b.values[k], numberKey[k], descending[k]))
                return result < 0;
        // Later keys are read inside the comparison, on each call that gets this far, so just the
        // pairs tied on the first three pay for it.
        for (qsizetype k = qsizetype(count); k < sorts.size(); ++k) {
            const bool number = kinds.value(sorts[k].columnId) == u"number";
            if (const int result
                = compareValues(sortValue(rows[a.index], sorts[k].columnId, number),
                    sortValue(rows[b.index], sorts[k].columnId, number), number,
                    sorts[k].direction == TableSortDirection::desc))
                return result < 0;
        }
        // Rows tied on every key are rare: their symbols are folded only then.
        if (const int result = naturalCompare(rows[a.index].symbol, rows[b.index].symbol))
            return result < 0;
        // Symbols that fold alike, such as "AAPL" and "aapl", still get a fixed order from their
        // raw text.
        if (rows[a.index].symbol != rows[b.index].symbol)
            return rows[a.index].symbol < rows[b.index].symbol;
        // std::sort needs a strict order and is not stable by itself; the distinct indexes supply
        // both.
        return a.index < b.index;
    });
    std::vector<qsizetype> order;
    order.reserve(keyed.size());
    for (const Keyed &each : keyed)
        order.push_back(each.index);
    QList<PanelTableRow> sorted;
    sorted.reserve(n);
    for (const qsizetype i : order)
        sorted.append(rows[i]);
    return sorted;
}

// Rows are matched by id in both modes; if an id occurs twice on the indexed side, its last row is
// used.
std::optional<PanelTableData> mergeTableData(const std::optional<PanelTableData> &current,
    const PanelTableData &incoming, TableDataMode mode)
{
    // With nothing to merge into, or data of another widget, a full load is taken whole. Quotes
    // can only patch rows, so they are ignored and `current` comes back, possibly empty.
    if (!current || current->widgetId != incoming.widgetId)
        return mode == TableDataMode::full ? std::optional(incoming) : current;
    QHash<QString, qsizetype> index;
    if (mode == TableDataMode::full) {
        const QList<PanelTableRow> &old = current->rows;
        index.reserve(old.size());
        for (qsizetype i = 0; i < old.size(); ++i)
            index.insert(old[i].id, i);
        // The incoming data decides which rows and columns exist and in what order; the old rows
        // merely supply newer cells.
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
    // Here the current data is the base: its row order, columns and status stay, and incoming rows
    // with unknown ids are not added. Incoming cells count only if their column is in the incoming
    // column list.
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
    // The table as a whole is marked even when no cell was changed.
    marked.status = QStringLiteral("stale");
    return marked;
}

// Source and note must match in the same cell, and one such cell is enough. The search for
// "pending" is case-sensitive, and a cell without a note does not match.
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
