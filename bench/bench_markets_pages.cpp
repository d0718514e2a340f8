// Two market pages' hot paths, each against a baseline run beside it:
// - the fund page's holdings table on the 500-holding fund: the 50th "Show more" (ten rows
//   appended to 490) against the first (ten appended to ten), each appended, laid out and
//   painted in a window-sized scroll view; earlier rows are kept, so the ratio stays near 1;
// - the gurus page's grid of 60 manager cards: one filter keystroke (cards shown, hidden and
//   moved) against the cards' first build.
#include "app/markets/funds/fund_cards.h"
#include "app/markets/gurus/guru_cards.h"
#include "app/markets/gurus/gurus_rules.h"
#include "bench/bench_timing.h"

#include <QApplication>
#include <QScrollArea>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace orvex;

namespace {

constexpr int kPage = 10;

QList<FundHolding> fundHoldings(int count)
{
    QList<FundHolding> holdings;
    for (int i = 0; i < count; ++i)
        holdings.append({QStringLiteral("OX%1").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral("Orvex Sample Holding %1").arg(i), 8.0 / (i + 1), 1e9 / (i + 1)});
    return holdings;
}

struct ShownTable {
    // Loaded as the page loads them: the first ten, then a page of ten at a time.
    explicit ShownTable(const QList<FundHolding> &loaded)
    {
        table = new FundHoldingsTable([](const QString &) {});
        for (qsizetype count = kPage; count <= loaded.size(); count += kPage)
            table->setHoldings(loaded.mid(0, count), 1);
        scroll.setWidgetResizable(true);
        scroll.setWidget(table);
        scroll.resize(1240, 860);
        scroll.show();
        QApplication::processEvents();
    }
    void append(const QList<FundHolding> &loaded)
    {
        table->setHoldings(loaded, 1);
        QApplication::processEvents();
        scroll.repaint();
    }
    QScrollArea scroll;
    FundHoldingsTable *table;
};

void BM_FiftiethShowMoreAgainstTheFirst(benchmark::State &state)
{
    const QList<FundHolding> all = fundHoldings(500);
    std::vector<double> first;
    std::vector<double> fiftieth;
    for ([[maybe_unused]] auto _ : state) {
        ShownTable small(all.mid(0, kPage));
        ShownTable large(all.mid(0, 49 * kPage));
        const QList<FundHolding> twenty = all.mid(0, 2 * kPage);
        first.push_back(millisecondsOf([&] { small.append(twenty); }));
        fiftieth.push_back(millisecondsOf([&] { large.append(all); }));
        state.SetIterationTime(fiftieth.back() / 1000);
    }
    state.counters["median_ms"] = median(fiftieth);
    state.counters["baseline_ms"] = median(first);
    state.counters["ratio"] = median(first) > 0 ? median(fiftieth) / median(first) : 0;
}
BENCHMARK(BM_FiftiethShowMoreAgainstTheFirst)->UseManualTime()->Iterations(40);

QList<Guru> sixtyGurus()
{
    QList<Guru> gurus;
    for (int i = 0; i < 60; ++i) {
        boost::json::array holdings;
        for (int h = 0; h < 3; ++h)
            holdings.push_back(boost::json::object {{"symbol", "S" + std::to_string(h)},
                {"weight_pct", 10.0 - h}, {"security_name", "Sample Security"}});
        gurus.append(Guru::fromJson(boost::json::object {{"slug", "guru-" + std::to_string(i)},
            {"name", "Sample Manager " + std::to_string(i) + (i % 3 ? " Capital" : " Partners")},
            {"description", "A patient investor holding few, large positions."},
            {"aum_approx", 1e9 * (i + 1)}, {"top5_weight_pct", 40.0 + i % 30},
            {"latest_year", 2026}, {"latest_quarter", 3},
            {"portfolio_summary",
                boost::json::object {{"position_count", 40}, {"new_buys", 2}, {"sold_count", 1},
                    {"increased_count", 3}, {"decreased_count", 1}}},
            {"holdings", holdings}}));
    }
    return gurus;
}

void BM_FilterKeystrokeAgainstTheFirstBuild(benchmark::State &state)
{
    const QList<Guru> all = sixtyGurus();
    const QList<Guru> filtered = gurus::filteredAndSorted(all, QStringLiteral("capital"), "aum");
    std::vector<double> builds;
    std::vector<double> keystrokes;
    for ([[maybe_unused]] auto _ : state) {
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto *grid = new GuruCardGrid([](const Guru &) {}, [](const QString &, const QString &) {});
        scroll.setWidget(grid);
        scroll.resize(1240, 860);
        scroll.show();
        QApplication::processEvents();
        builds.push_back(millisecondsOf([&] {
            grid->setGurus(all);
            grid->show(all);
            QApplication::processEvents();
            scroll.repaint();
        }));
        keystrokes.push_back(millisecondsOf([&] {
            grid->show(filtered);
            QApplication::processEvents();
            scroll.repaint();
        }));
        grid->show(all);
        QApplication::processEvents();
        state.SetIterationTime(keystrokes.back() / 1000);
    }
    state.counters["median_ms"] = median(keystrokes);
    state.counters["baseline_ms"] = median(builds);
    state.counters["ratio"] = median(builds) > 0 ? median(keystrokes) / median(builds) : 0;
}
BENCHMARK(BM_FilterKeystrokeAgainstTheFirstBuild)->UseManualTime()->Iterations(10);

} // namespace
