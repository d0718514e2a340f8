// Opening a stock page whose answers are already in the response cache, from navigation to the
// first full paint, beside a baseline of making and painting an empty state of the same size in
// the same process. Counters give both medians and their ratio.
#include "app/stock/chart/stock_chart.h"
#include "app/stock/page/detail_screen.h"
#include "app/ui/notice.h"
#include "bench/bench_timing.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/signed_in_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace orvex;

namespace {

const QSize kWindow(1240, 860);

// Navigation to first full paint: the page made, its overview and chart in, one paint.
void openPage(OrvexApi &api, const QString &symbol)
{
    DetailScreenActions actions;
    actions.jumpMs = 0;
    DetailScreen page({.api = api},
        DetailScreenInputs {Stock(Stock::Fields {.symbol = symbol, .name = symbol})}, actions);
    page.resize(kWindow);
    page.show();
    auto *chart = page.findChild<StockChart *>();
    QElapsedTimer deadline;
    deadline.start();
    while (
        (page.controller().loading() || chart->controller().loading()) && deadline.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    page.grab();
}

void cachedPageOpen(benchmark::State &state)
{
    sample::SampleBackend backend;
    sample::installRoutes(backend);
    backend.setRecordingRequests(false);
    backend.start();
    ManualClock clock;
    auto api = test::signedInApi(backend, clock);
    openPage(*api, QStringLiteral("ALPN"));
    std::vector<double> times;
    std::vector<double> baselines;
    for (auto _ : state) {
        baselines.push_back(millisecondsOf([] {
            EmptyState empty(0xE8E5, QStringLiteral("ALPN"), QStringLiteral("Loading"));
            empty.resize(kWindow);
            empty.show();
            empty.grab();
        }));
        times.push_back(millisecondsOf([&] { openPage(*api, QStringLiteral("ALPN")); }));
        state.SetIterationTime(times.back() / 1000);
    }
    const double pageMs = median(times);
    const double baselineMs = median(baselines);
    state.counters["median_ms"] = pageMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["ratio"] = baselineMs > 0 ? pageMs / baselineMs : 0;
}
BENCHMARK(cachedPageOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
