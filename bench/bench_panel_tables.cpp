// Panel tables. Sorting 100,000 rows by three keys beside std::sort of the same keys read out
// beforehand and compared by the same rules; merging a quotes answer into 100,000 rows beside
// copying the rows; and scrolling a 2,000-row, 20-column table beside a QTableView over the
// same texts. Counters give the medians and their ratio.
#include "app/panels/tables/panel_table_grid.h"
#include "app/panels/tables/table_format.h"
#include "app/panels/tables/table_rows.h"
#include "bench/bench_timing.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <optional>

using namespace orvex;

namespace {

constexpr int kSortRows = 100'000;

PanelTableCell numberCell(double x)
{
    PanelTableCell cell;
    cell.value = x;
    return cell;
}

PanelTableCell textCell(const QString &text)
{
    PanelTableCell cell;
    cell.value = text.toStdString();
    return cell;
}

// Rows with a number that is missing in one row of seven, a name with digits, and a number.
QList<PanelTableRow> sortRows()
{
    QList<PanelTableRow> rows;
    rows.reserve(kSortRows);
    for (int i = 0; i < kSortRows; ++i) {
        // 7919 has no factor in common with 100,000, so each symbol occurs once, in scattered
        // order: row 1 is S7919. The products stay below 2^31.
        PanelTableRow row {
            QString::number(i), QStringLiteral("S%1").arg((i * 7919) % kSortRows), {}, {}};
        // Rows 0, 7, 14 and so on get no growth cell at all, rather than an empty one. The others
        // take one of 1,000 values from 0.0 to 99.9, so ties are common and the name has to
        // decide.
        if (i % 7 != 0)
            row.cells.append({QStringLiteral("growth"), numberCell(((i * 37) % 1000) / 10.0)});
        // Names repeat every 5,000 rows and growth every 1,000, so some rows tie on both and reach
        // the third key. Rows 1 and 5001 both have growth 3.7 and "Company 131 Group"; their caps,
        // 7907 and 41722, put row 1 first.
        row.cells.append({QStringLiteral("name"),
            textCell(QStringLiteral("Company %1 Group").arg((i * 131) % 5000))});
        row.cells.append({QStringLiteral("cap"), numberCell((i * 7907) % 100003)});
        rows.append(row);
    }
    return rows;
}

const QList<PanelTableColumn> kSortColumns {
    {"growth", "Growth", "number", "percent", {}, std::nullopt},
    {"name", "Name", "text", "text", {}, std::nullopt},
    {"cap", "Cap", "number", "number", {}, std::nullopt}};
const QList<TableSort> kSorts {{"growth", TableSortDirection::desc},
    {"name", TableSortDirection::asc}, {"cap", TableSortDirection::asc}};

struct ExtractedKeys {
    // Empty when the row has no growth cell, which keeps a missing number apart from 0.
    std::optional<double> growth;
    QString name;
    double cap = 0;
};

void sortByThreeKeys(benchmark::State &state)
{
    const QList<PanelTableRow> rows = sortRows();
    // The same keys read out once, then sorted by the same comparisons.
    std::vector<ExtractedKeys> keys;
    // Reading and folding happen once, outside the baseline, so the baseline pays for comparisons
    // only. The name and cap cells are used without a null check because sortRows gives both to
    // every row.
    for (const PanelTableRow &row : rows) {
        const PanelTableCell *growth = row.cell("growth");
        keys.push_back({growth ? std::optional(growth->value.to_number<double>()) : std::nullopt,
            foldTableText(tablePlainText(row.cell("name")->value)),
            row.cell("cap")->value.to_number<double>()});
    }
    // Sorts indexes and leaves the keys in place, so every run starts again from the same unsorted
    // input.
    const auto baseline = [&keys] {
        std::vector<std::size_t> order(keys.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
            const ExtractedKeys &x = keys[a];
            const ExtractedKeys &y = keys[b];
            // A missing growth goes last even though the key is descending: a row with 0.0 still
            // comes before a row with none.
            if (x.growth.has_value() != y.growth.has_value())
                return x.growth.has_value();
            if (x.growth && *x.growth != *y.growth)
                return *x.growth > *y.growth;
            // Zero means equal names and falls through to cap. This order is the comparison's
            // result and hides the index list of the same name.
            if (const int order = naturalCompareFolded(x.name, y.name))
                return order < 0;
            if (x.cap != y.cap)
                return x.cap < y.cap;
            // std::sort is not stable; falling back to the index keeps equal rows in input order
            // and makes the result unique.
            return a < b;
        });
        benchmark::DoNotOptimize(order.data());
    };
    measureAgainst(state, baseline, [&rows] {
        const QList<PanelTableRow> sorted = sortTableRows(rows, kSorts, kSortColumns);
        benchmark::DoNotOptimize(sorted.constData());
    });
}
BENCHMARK(sortByThreeKeys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void mergeQuotes(benchmark::State &state)
{
    PanelTableData current;
    current.widgetId = QStringLiteral("w");
    PanelTableData quotes;
    quotes.widgetId = QStringLiteral("w");
    quotes.columns = {{"price", "Price", "number", "currency", {}, std::nullopt}};
    for (int i = 0; i < kSortRows; ++i) {
        const QString id = QString::number(i);
        PanelTableRow row {id, QStringLiteral("S%1").arg(i), QStringLiteral("Company"), {}};
        for (const char *column : {"price", "pe", "growth", "sector"})
            row.cells.append({QString::fromLatin1(column), numberCell(i)});
        current.rows.append(row);
        // The answer has the same row ids but only a price cell, half a unit higher: row 3 goes
        // from 3 to 3.5. The pe, growth and sector cells have no counterpart in it.
        quotes.rows.append({id, {}, {}, {{QStringLiteral("price"), numberCell(i + 0.5)}}});
    }
    const std::optional<PanelTableData> held = current;
    const auto copying = [&held] {
        // A copy of every row that owns its cells, as a merge writes them.
        QList<PanelTableRow> copy;
        copy.reserve(held->rows.size());
        for (const PanelTableRow &row : held->rows) {
            // QList shares its data on copy, so this alone would only count a reference to the
            // cells. The detach that follows makes the copy allocate cells of its own.
            copy.append(row);
            copy.back().cells.detach();
        }
        benchmark::DoNotOptimize(copy.constData());
    };
    measureAgainst(state, copying, [&held, &quotes] {
        const std::optional<PanelTableData> merged
            = mergeTableData(held, quotes, TableDataMode::quotes);
        benchmark::DoNotOptimize(merged->rows.constData());
    });
}
BENCHMARK(mergeQuotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// 2,000 rows of 20 columns, every column a number of its own.
PanelTableGridModel gridModel()
{
    PanelTableGridModel model;
    model.fixed = {"symbol", "Company", "text", "text", {}, std::nullopt};
    for (int c = 0; c < 20; ++c)
        model.columns.append({QStringLiteral("c%1").arg(c), QStringLiteral("Metric %1").arg(c),
            "number", c % 2 ? "percent" : "number", {}, std::nullopt});
    for (int r = 0; r < 2000; ++r) {
        PanelTableRow row {QString::number(r), QStringLiteral("S%1").arg(r),
            QStringLiteral("Company %1").arg(r), {}};
        // Row 4, column 3 holds 4 * 1.25 + 3 = 8.
        for (int c = 0; c < 20; ++c)
            row.cells.append({QStringLiteral("c%1").arg(c), numberCell(r * 1.25 + c)});
        model.rows.append(row);
    }
    return model;
}

// Scrolls `area` down one step at a time and paints each frame at once; the frames' times.
std::vector<double> scrollFrames(QScrollArea &area, int frames)
{
    std::vector<double> times;
    QScrollBar *bar = area.verticalScrollBar();
    for (int i = 0; i < frames; ++i) {
        times.push_back(millisecondsOf([&] {
            // Wraps to near the top at the end: with a maximum of 1000, 960 goes to 80. The lower
            // bound of 1 keeps the modulo from dividing by zero when there is nothing to scroll.
            bar->setValue((bar->value() + 120) % std::max(1, bar->maximum()));
            // repaint() paints before it returns, whereas update() would leave the paint to the
            // event loop, outside the timed call.
            area.viewport()->repaint();
        }));
    }
    return times;
}

void scrollTable(benchmark::State &state)
{
    const PanelTableGridModel model = gridModel();
    QScrollArea area;
    area.resize(1200, 800);
    auto *grid = new PanelTableGrid;
    grid->setModel(model);
    // The grid gets its full height, so the area scrolls over it; the height is asked for after
    // setModel, when the rows are known. The area owns the grid from setWidget on.
    grid->resize(1180, grid->sizeHint().height());
    area.setWidget(grid);
    area.show();

    // One column more than the metrics: column 0 holds the symbol, so metric c sits in column c +
    // 1. The texts are formatted here, ahead of timing, and the model owns the items.
    QStandardItemModel items(2000, 21);
    for (int r = 0; r < 2000; ++r) {
        items.setItem(r, 0, new QStandardItem(model.rows[r].symbol));
        for (int c = 0; c < 20; ++c)
            items.setItem(r, c + 1,
                new QStandardItem(
                    formatTableValue(model.rows[r].cell(model.columns[c].id), model.columns[c])));
    }
    QTableView view;
    view.resize(1200, 800);
    view.setModel(&items);
    view.show();
    // Lets the pending show and layout events run first, so that they do not land in the first
    // timed frames.
    runEventsFor(50);

    std::vector<double> frames;
    std::vector<double> baselines;
    for ([[maybe_unused]] auto _ : state) {
        const std::vector<double> ours = scrollFrames(area, 30);
        std::vector<double> theirs;
        QScrollBar *bar = view.verticalScrollBar();
        for (int i = 0; i < 30; ++i)
            theirs.push_back(millisecondsOf([&] {
                // A QTableView that scrolls by item counts rows, so 4 means four rows here, while
                // the scroll area's bar counts pixels and moves by 120.
                bar->setValue((bar->value() + 4) % std::max(1, bar->maximum()));
                view.viewport()->repaint();
            }));
        // Frames of all iterations are pooled, 5 times 30 for each side, and the counters take
        // their medians over all 150.
        frames.insert(frames.end(), ours.begin(), ours.end());
        baselines.insert(baselines.end(), theirs.begin(), theirs.end());
        // The frame times are in milliseconds, while SetIterationTime expects seconds.
        state.SetIterationTime(median(ours) / 1000);
    }
    state.counters["median_ms"] = median(frames);
    state.counters["baseline_ms"] = median(baselines);
    // Below 1 the grid's median frame is faster than the QTableView's; a baseline of zero gives 0
    // instead of a division by zero.
    state.counters["ratio"] = median(baselines) > 0 ? median(frames) / median(baselines) : 0;
}
BENCHMARK(scrollTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
