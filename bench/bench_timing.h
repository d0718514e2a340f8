#pragma once

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

// Wall-clock milliseconds of one call of `work`.
template<typename Work>
double millisecondsOf(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the event loop for `ms` without spinning: answers come in and windows paint meanwhile.
inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Times `work` beside `baseline` on each iteration of a manual-time benchmark and gives both
// medians and their ratio as counters.
template<typename State, typename Baseline, typename Work>
void measureAgainst(State &state, Baseline &&baseline, Work &&work)
{
    std::vector<double> times;
    std::vector<double> baselines;
    for ([[maybe_unused]] auto _ : state) {
        baselines.push_back(millisecondsOf(baseline));
        times.push_back(millisecondsOf(work));
        state.SetIterationTime(times.back() / 1000);
    }
    const double workMs = median(times);
    const double baselineMs = median(baselines);
    state.counters["median_ms"] = workMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["ratio"] = baselineMs > 0 ? workMs / baselineMs : 0;
}
