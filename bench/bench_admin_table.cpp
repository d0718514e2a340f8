// The admin pages' table with 500 rows of five columns against a bare QTableView over a
// QStandardItemModel of the same texts, built and run in the same process: the time to build
// and lay out a window-sized table, and one scroll frame (one wheel notch, three rows, moved
// and painted; both tables scroll by pixels). Counters give the medians and their ratios.
#include "app/admin/kit/admin_data_table.h"
#include "app/ui/styled_text.h"
#include "bench/bench_timing.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace orvex;

namespace {

constexpr int kRows = 500;
constexpr int kColumns = 5;
// One notch of the mouse wheel: three rows.
constexpr int kNotch = 3 * 44;
const QSize kWindow(1100, 700);

QString cellText(int row, int column)
{
    switch (column) {
    case 0:
        return QStringLiteral("user%1@example.org").arg(row);
    case 1:
        return QStringLiteral("User %1").arg(row);
    case 2:
        return QStringLiteral("2026-03-%1").arg(1 + row % 28, 2, 10, QLatin1Char('0'));
    case 3:
        return QStringLiteral("2026-11-%1 14:07").arg(1 + row % 28, 2, 10, QLatin1Char('0'));
    default:
        return row % 7 ? QString() : QStringLiteral("admin");
    }
}

std::unique_ptr<AdminDataTable> adminTable()
{
    QList<AdminColumn> columns;
    const AdminColumnSize sizes[kColumns] = {{3, std::nullopt, 300}, {2, std::nullopt, 120},
        {1, 100, std::nullopt}, {1, 150, std::nullopt}, {1, 170, std::nullopt}};
    for (int c = 0; c < kColumns; ++c)
        columns.append({QStringLiteral("Column %1").arg(c), sizes[c], [c](int row) {
                            return new StyledText(cellText(row, c), {13, 400}, &ink);
                        }});
    auto table = std::make_unique<AdminDataTable>(columns, AdminTableLook {.rowHeight = 44});
    table->resize(kWindow);
    table->setState({.rowCount = kRows});
    table->show();
    QApplication::processEvents();
    return table;
}

std::unique_ptr<QTableView> bareTable(QStandardItemModel &model)
{
    auto view = std::make_unique<QTableView>();
    view->setModel(&model);
    view->verticalHeader()->setDefaultSectionSize(44);
    view->verticalHeader()->hide();
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->horizontalHeader()->setStretchLastSection(true);
    view->resize(kWindow);
    view->show();
    QApplication::processEvents();
    return view;
}

std::unique_ptr<QStandardItemModel> model()
{
    auto items = std::make_unique<QStandardItemModel>(kRows, kColumns);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            items->setItem(r, c, new QStandardItem(cellText(r, c)));
    }
    return items;
}

// One notch down (back to the top at the end) and the frame painted.
double scrollFrame(QWidget &window, QScrollBar *bar)
{
    return millisecondsOf([&] {
        bar->setValue(bar->value() + kNotch > bar->maximum() ? 0 : bar->value() + kNotch);
        QApplication::processEvents();
        window.repaint();
    });
}

void adminTableBuild(benchmark::State &state)
{
    std::vector<double> measured;
    std::vector<double> baselines;
    for (auto _ : state) {
        measured.push_back(millisecondsOf([] { adminTable(); }));
        baselines.push_back(millisecondsOf([] {
            const std::unique_ptr<QStandardItemModel> items = model();
            bareTable(*items);
        }));
    }
    state.counters["build_ms"] = median(measured);
    state.counters["baseline_ms"] = median(baselines);
    state.counters["ratio"] = median(measured) / median(baselines);
}

void adminTableScroll(benchmark::State &state)
{
    const std::unique_ptr<AdminDataTable> table = adminTable();
    const std::unique_ptr<QStandardItemModel> items = model();
    const std::unique_ptr<QTableView> view = bareTable(*items);
    QScrollBar *rows = nullptr;
    for (auto *area : table->findChildren<QScrollArea *>()) {
        if (area->verticalScrollBar()->maximum() > 0)
            rows = area->verticalScrollBar();
    }
    std::vector<double> measured;
    std::vector<double> baselines;
    for (auto _ : state) {
        measured.push_back(scrollFrame(*table, rows));
        baselines.push_back(scrollFrame(*view, view->verticalScrollBar()));
    }
    state.counters["frame_ms"] = median(measured);
    state.counters["baseline_ms"] = median(baselines);
    state.counters["ratio"] = median(measured) / median(baselines);
}

} // namespace

BENCHMARK(adminTableBuild)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(adminTableScroll)->Unit(benchmark::kMillisecond)->Iterations(60);
