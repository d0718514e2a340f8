// A detail window opened to its first paint: an engine running `detailWindowMain` that asks a
// stand-in host for its spec and the main window's session, builds its own client and paints
// its valuation card from the sample backend on loopback. The baseline, in the same process, is
// an engine with a bare widget root painted at the same size. Counters give both medians and
// their ratio.
#include "app/core/host_values.h"
#include "app/stock/scores/orvexval.h"
#include "app/windows/detail_window_host.h"
#include "bench/bench_timing.h"
#include "engine/engine.h"
#include "engine/entry_points.h"
#include "engine/method_channel.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/signed_in_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

extern "C" const orvex::engine::EntryPointTable *orvex_entry_points();

using namespace orvex;

namespace {

const QSize kWindow(860, 720);

// From the engine's start to the first paint of the loaded valuation card.
void openWindow(const QVariantMap &state)
{
    engine::Engine engine(QStringLiteral("detail_window_bench"));
    engine::MethodChannel host(
        engine.messenger(), engine::BinaryMessenger::Side::Host, DetailWindowHost::kChannel);
    host.setMethodCallHandler(
        [state](engine::MethodCall) -> QCoro::Task<QVariant> { co_return state; });
    engine.run(QStringLiteral("detailWindowMain"));
    QWidget *view = engine.view();
    view->resize(kWindow);
    view->show();
    QElapsedTimer deadline;
    deadline.start();
    OrvexValCard *card = nullptr;
    while ((!card || card->controller().loading()) && deadline.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        card = view->findChild<OrvexValCard *>();
    }
    view->grab();
}

void bareWindow()
{
    engine::Engine engine(QStringLiteral("bare_bench"));
    engine.setRootWidget(new QWidget);
    QWidget *view = engine.view();
    view->resize(kWindow);
    view->show();
    view->grab();
}

void detailWindowFirstPaint(benchmark::State &state)
{
    // The window keeps its state under the home folder: a private one for the run.
    const QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    engine::EntryPoints::install(orvex_entry_points());
    sample::SampleBackend backend;
    sample::installRoutes(backend);
    backend.setRecordingRequests(false);
    backend.start();
    ManualClock clock;
    const auto api = test::signedInApi(backend, clock);
    const QVariantMap windowState {
        {QStringLiteral("window"),
            DetailWindowHost::specValue(
                DetailWindowSpec(QStringLiteral("bench"), DetailCardKind::orvexVal, "ALPN"))},
        {QStringLiteral("session"), variantFromJson(api->exportSession())}};
    openWindow(windowState);
    std::vector<double> times;
    std::vector<double> baselines;
    for (auto _ : state) {
        baselines.push_back(millisecondsOf(bareWindow));
        times.push_back(millisecondsOf([&] { openWindow(windowState); }));
        state.SetIterationTime(times.back() / 1000);
    }
    const double windowMs = median(times);
    const double baselineMs = median(baselines);
    state.counters["median_ms"] = windowMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["ratio"] = baselineMs > 0 ? windowMs / baselineMs : 0;
}
BENCHMARK(detailWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
