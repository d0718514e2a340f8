// The desktop shell's start and page switches, each beside a bare Qt window of the same size run
// in the same process. Start: a client restores its stored session from the sample backend on
// loopback and the signed-in shell paints its dashboard, against a bare window's first paint;
// a second ratio sets it against the bare window plus the same restore run by a client alone,
// and a second benchmark times the shell over a client that has already restored, which is
// what the shell adds of its own. Switch: showing another kept-alive page and painting
// the shell, against repainting the bare window. Counters give the medians and their ratios.
#include "app/core/orvex_api.h"
#include "app/core/session_store.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "bench/bench_timing.h"
#include "engine/engine.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/fake_session_host.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace orvex;

namespace {

const QSize kWindow(940, 680);

// Sees the first paint of a widget whose name starts with `prefix`.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString prefix) : _prefix(std::move(prefix))
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    // Runs the event loop until the paint has happened; false after 10 s.
    bool wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!_painted && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return _painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName().startsWith(_prefix))
            _painted = true;
        return false;
    }

private:
    QString _prefix;
    bool _painted = false;
};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void report(benchmark::State &state, const std::vector<double> &measured,
    const std::vector<double> &baselines)
{
    const double measuredMs = median(measured);
    const double baselineMs = median(baselines);
    state.counters["shell_ms"] = measuredMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["ratio"] = baselineMs > 0 ? measuredMs / baselineMs : 0;
}

// The sample backend with a session stored for its ordinary user in a test engine's store.
struct StoredSession {
    StoredSession()
    {
        sample::installRoutes(backend);
        backend.start();
        OrvexApi first(ApiOptions {backend.origin().toString(), store});
        test::await(first.signIn());
    }

    sample::SampleBackend backend;
    engine::Engine engine;
    test::FakeSessionHost host {engine};
    std::shared_ptr<SessionStore> store = createSessionStore(engine);
    QTemporaryDir dir;
};

// A new client restoring the stored session, without any window.
double restoreAlone(StoredSession &session)
{
    const auto start = std::chrono::steady_clock::now();
    OrvexApi api(ApiOptions {session.backend.origin().toString(), session.store});
    if (!test::await(api.restoreSession()))
        return -1;
    return millisecondsSince(start);
}

double bareWindowFirstPaint()
{
    const auto start = std::chrono::steady_clock::now();
    FirstPaint painted(QStringLiteral("bare-window"));
    QWidget window;
    window.setObjectName(QStringLiteral("bare-window"));
    window.resize(kWindow);
    window.show();
    if (!painted.wait())
        return -1;
    return millisecondsSince(start);
}

void firstSignedInShellFrame(benchmark::State &state)
{
    StoredSession session;
    std::vector<double> shells;
    std::vector<double> baselines;
    std::vector<double> restores;
    for (auto _ : state) {
        baselines.push_back(bareWindowFirstPaint());
        restores.push_back(restoreAlone(session));
        const auto start = std::chrono::steady_clock::now();
        {
            FirstPaint painted(QStringLiteral("dashboard-"));
            OrvexApi api(ApiOptions {session.backend.origin().toString(), session.store});
            UiPreferences preferences(session.dir.filePath("ui_preferences.json"));
            DesktopShell shell(api, preferences);
            shell.resize(kWindow);
            shell.show();
            if (!painted.wait() || !api.authenticated()) {
                state.SkipWithError("the shell did not show the signed-in dashboard");
                return;
            }
            shells.push_back(millisecondsSince(start));
        }
        state.SetIterationTime(shells.back() / 1000);
    }
    report(state, shells, baselines);
    const double restoreMs = median(restores);
    state.counters["restore_ms"] = restoreMs;
    state.counters["ratio_beyond_restore"] = median(shells) / (median(baselines) + restoreMs);
}
BENCHMARK(firstSignedInShellFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The shell's own part of that start: the client has restored its session before the shell is
// made, so the shell goes straight to the signed-in dashboard.
void shellFrameOverRestoredClient(benchmark::State &state)
{
    StoredSession session;
    std::vector<double> shells;
    std::vector<double> baselines;
    for (auto _ : state) {
        baselines.push_back(bareWindowFirstPaint());
        OrvexApi api(ApiOptions {session.backend.origin().toString(), session.store});
        if (!test::await(api.restoreSession())) {
            state.SkipWithError("the client did not restore its session");
            return;
        }
        UiPreferences preferences(session.dir.filePath("ui_preferences.json"));
        const auto start = std::chrono::steady_clock::now();
        {
            FirstPaint painted(QStringLiteral("dashboard-"));
            DesktopShell shell(api, preferences);
            shell.resize(kWindow);
            shell.show();
            if (!painted.wait()) {
                state.SkipWithError("the shell did not show the signed-in dashboard");
                return;
            }
            shells.push_back(millisecondsSince(start));
        }
        state.SetIterationTime(shells.back() / 1000);
    }
    report(state, shells, baselines);
}
BENCHMARK(shellFrameOverRestoredClient)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void switchBetweenTwoPages(benchmark::State &state)
{
    StoredSession session;
    OrvexApi api(ApiOptions {session.backend.origin().toString(), session.store});
    UiPreferences preferences(session.dir.filePath("ui_preferences.json"));
    DesktopShell shell(api, preferences);
    shell.resize(kWindow);
    shell.show();
    QWidget bare;
    bare.resize(kWindow);
    bare.show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!api.authenticated() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Both pages are built before anything is timed.
    const AppPage pages[] = {AppPage::favorites, AppPage::movers};
    if (!api.authenticated() || !shell.navigate(pages[0]) || !shell.navigate(pages[1])) {
        state.SkipWithError("the shell did not sign in");
        return;
    }
    std::vector<double> switches;
    std::vector<double> baselines;
    int n = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bare.repaint();
        baselines.push_back(millisecondsSince(start));
        start = std::chrono::steady_clock::now();
        shell.navigate(pages[n++ % 2]);
        shell.repaint();
        switches.push_back(millisecondsSince(start));
        state.SetIterationTime(switches.back() / 1000);
    }
    report(state, switches, baselines);
}
BENCHMARK(switchBetweenTwoPages)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
