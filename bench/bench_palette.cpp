// The command palette's filtering and ranking on each keystroke over 10,000 rows (stocks and the
// commands), against a plain case-insensitive substring filter over the same titles run in the
// same process. Each iteration types a query key by key; counters give the median time of one
// keystroke for both and their ratio.
#include "app/palette/palette_ranking.h"
#include "bench/bench_timing.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace orvex;

namespace {

constexpr int kRows = 10000;
const char *const kWords[] = {"Alpine", "Bluefin", "Cedar", "Delta", "Ember", "Frank", "Golden",
    "Helix", "Iron", "Juniper", "Kestrel", "Lumen", "Meridian", "North", "Orchid", "Pioneer"};
const char *const kKinds[] = {"Robotics", "Semiconductor", "Health", "Logistics", "Energy", "Foods",
    "Bancorp", "Therapeutics", "Materials", "Holdings", "Screen", "Research"};

QStringList titles()
{
    QStringList out {
        "New Screen", "New Compare", "New Thesis", "New research", "Show alerts", "Export"};
    for (int i = 0; out.size() < kRows; ++i) {
        out.append(QStringLiteral("%1 %2 %3")
                       .arg(QString::fromLatin1(kWords[i % 16]),
                           QString::fromLatin1(kKinds[(i / 16) % 12]))
                       .arg(i));
    }
    return out;
}

PaletteIndex index(const QStringList &rows)
{
    // Actions hold what the shell's do: the opening, weakly, and an argument.
    const auto opening = std::make_shared<int>(0);
    PaletteIndex built;
    for (int i = 0; i < rows.size(); ++i) {
        const bool command = i < 6;
        PaletteAction action = [weak = std::weak_ptr<int>(opening),
                                   symbol = rows[i]]() -> QCoro::Task<std::optional<QString>> {
            co_return weak.expired() ? std::optional<QString>(symbol) : std::nullopt;
        };
        built.add({QString::number(i), rows[i], command, {}, {}, std::move(action)}, rows[i]);
    }
    return built;
}

// Every prefix of the query, as typed.
QStringList keystrokes(const QString &query)
{
    QStringList typed;
    for (int i = 1; i <= query.size(); ++i)
        typed.append(query.left(i));
    return typed;
}

void paletteKeystroke(benchmark::State &state)
{
    const QStringList rows = titles();
    PaletteIndex palette = index(rows);
    const QStringList typed = keystrokes(QStringLiteral("new screen")) + keystrokes("helix 12");
    std::vector<double> measured;
    std::vector<double> baselines;
    qsizetype sink = 0;
    for (auto _ : state) {
        for (const QString &text : typed) {
            measured.push_back(millisecondsOf([&] {
                const PaletteInput input = PaletteInput::parse(text);
                sink += palette.results(input.query.toLower()).size();
            }));
            baselines.push_back(millisecondsOf([&] {
                QList<int> found;
                for (int i = 0; i < rows.size(); ++i) {
                    if (rows[i].contains(text, Qt::CaseInsensitive))
                        found.append(i);
                }
                sink += found.size();
            }));
        }
    }
    benchmark::DoNotOptimize(sink);
    const double measuredMs = median(measured);
    const double baselineMs = median(baselines);
    state.counters["keystroke_ms"] = measuredMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["ratio"] = baselineMs > 0 ? measuredMs / baselineMs : 0;
}

} // namespace

BENCHMARK(paletteKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);
