// Memory over a long day's use. The sample backend runs in a process of its own, so that only the
// program's memory is counted. Signed in, the shell walks five rounds of: every page of the page
// table in turn, twenty stock pages, back to the dashboard. After each round the resident memory
// and the heap in use (malloc's own count) are read; the counters give the first and the fifth
// round and the growth between them in percent: at most 5 % resident, and a flat heap.
#include "app/core/json_response_cache.h"
#include "app/core/orvex_api.h"
#include "app/core/session_store.h"
#include "app/models/stock.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/page_table.h"
#include "bench/bench_timing.h"
#include "bench/resident_memory.h"
#include "engine/engine.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/await.h"
#include "tests/support/fake_session_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <optional>

using namespace orvex;

namespace {

constexpr int kRounds = 5;
constexpr int kStocks = 20;

double heapInUseMb()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The sample backend's own program on a free loopback port, ended with this object.
class BackendProcess {
public:
    BackendProcess()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        _port = probe.serverPort();
        probe.close();
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("orvextolvin-sample-backend")),
            {QStringLiteral("--port"), QString::number(_port)});
    }
    ~BackendProcess()
    {
        _process.terminate();
        if (!_process.waitForFinished(5000))
            _process.kill();
        _process.waitForFinished();
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

    // Whether it accepts connections within 10 s.
    bool ready()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline
            && _process.state() != QProcess::NotRunning) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, _port);
            if (socket.waitForConnected(200))
                return true;
            runEventsFor(50);
        }
        return false;
    }

private:
    QProcess _process;
    quint16 _port = 0;
};

struct Reading {
    double residentMb;
    double heapMb;
    int cachedAnswers;
};

// One round: every page, the stock pages, the dashboard again.
Reading walkRound(DesktopShell &shell, const QStringList &symbols)
{
    for (const AppPageInfo &info : appPages()) {
        if (info.page == AppPage::detail)
            continue;
        shell.navigate(info.page);
        runEventsFor(300);
    }
    for (const QString &symbol : symbols) {
        shell.openStock(Stock(Stock::Fields {.symbol = symbol, .name = symbol}), false);
        runEventsFor(500);
    }
    shell.navigate(AppPage::dashboard);
    runEventsFor(1500);
    return {residentMb(), heapInUseMb(), shell.api().responseCache().entryCount()};
}

double growthPercent(double first, double last)
{
    return first > 0 ? (last - first) / first * 100 : 0;
}

void walkFiveRounds(benchmark::State &state)
{
    BackendProcess backend;
    if (!backend.ready()) {
        state.SkipWithError("the sample backend did not start");
        return;
    }
    engine::Engine engine;
    test::FakeSessionHost host(engine);
    QTemporaryDir dir;
    OrvexApi api(ApiOptions {backend.origin(), createSessionStore(engine)});
    test::await(api.signIn());
    UiPreferences preferences(dir.filePath(QStringLiteral("ui_preferences.json")));
    DesktopShell shell(api, preferences);
    shell.resize(1240, 860);
    shell.show();
    runEventsFor(1000);
    if (!shell.signedIn()) {
        state.SkipWithError("the shell did not sign in");
        return;
    }
    QStringList symbols;
    for (const auto &company : sample::SampleUniverse::instance().companies()) {
        if (symbols.size() == kStocks)
            break;
        symbols << company.symbol;
    }
    std::vector<Reading> rounds;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            rounds.push_back(walkRound(shell, symbols));
            std::fprintf(stderr,
                "round %d: resident %.1f MB, heap in use %.1f MB, %d answers cached\n", round + 1,
                rounds.back().residentMb, rounds.back().heapMb, rounds.back().cachedAnswers);
        }
    }
    const Reading &first = rounds.front();
    const Reading &last = rounds.back();
    state.counters["resident_first_mb"] = first.residentMb;
    state.counters["resident_fifth_mb"] = last.residentMb;
    state.counters["resident_growth_pct"] = growthPercent(first.residentMb, last.residentMb);
    state.counters["heap_first_mb"] = first.heapMb;
    state.counters["heap_fifth_mb"] = last.heapMb;
    state.counters["heap_growth_pct"] = growthPercent(first.heapMb, last.heapMb);
}
BENCHMARK(walkFiveRounds)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
