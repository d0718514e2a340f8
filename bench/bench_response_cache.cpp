#include "app/core/answer_reader.h"
#include "app/core/file_response_store.h"
#include "app/core/json_response_cache.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"
#include "sample_backend/sample_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// An answer of about `bytes` bytes of JSON text: rows of a typical market table.
boost::json::object answerOf(std::size_t bytes)
{
    boost::json::array rows;
    std::size_t size = 0;
    for (int i = 0; size < bytes; ++i) {
        boost::json::object row {{"symbol", "ORX" + std::to_string(i)},
            {"name", "Orvex sample company"}, {"price", 100.25 + i}, {"change_percent", -0.42},
            {"volume", 1234567 + i}};
        size += boost::json::serialize(row).size() + 1;
        rows.push_back(std::move(row));
    }
    return {{"rows", std::move(rows)}};
}

using NextAnswer = std::shared_ptr<std::optional<boost::json::object>>;

// Each load takes the answer put in `next`, as one read from the network would be; a benchmark
// makes it outside what it measures.
JsonResponseCache::Loader loaderOf(NextAnswer next)
{
    return [next](std::optional<QString>) -> QCoro::Task<JsonResponse> {
        return [](boost::json::object body) -> QCoro::Task<JsonResponse> {
            co_return JsonResponse {std::move(body), QStringLiteral("\"e\""), false};
        }(std::move(*std::exchange(*next, std::nullopt)));
    };
}

bool keep(const boost::json::object &)
{
    return true;
}

QCoro::Task<> fetchInto(JsonResponseCache &cache, QString key, JsonResponseCache::Loader loader,
    CachePolicy policy, JsonAnswer &out)
{
    QCoro::Task<JsonAnswer> loading
        = cache.getOrLoad(std::move(key), std::move(loader), false, policy, keep, nullptr);
    out = co_await std::move(loading);
}

void memoryHit(benchmark::State &state)
{
    JsonResponseCache cache(Clock::system(), nullptr, nullptr);
    const CachePolicy policy {5min, 0s, 0s, false};
    const QString key = QStringLiteral("http://127.0.0.1:8765/api/v1/stock/ORX/sections/overview");
    const JsonResponseCache::Loader loader
        = loaderOf(std::make_shared<std::optional<boost::json::object>>(
            answerOf(std::size_t(state.range(0)))));
    JsonAnswer out;
    fetchInto(cache, key, loader, policy, out);
    while (!out) // the first answer is kept once its text has been written
        QCoreApplication::processEvents();
    for (auto _ : state) {
        fetchInto(cache, key, loader, policy, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(memoryHit)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMicrosecond);

// The request core over the same memory hit, as a page's call makes it: a cached path of a
// client whose first call brought the answer from a local backend.
template<typename Answer>
void requestMemoryHit(benchmark::State &state, QCoro::Task<Answer> (*call)(OrvexApi &api))
{
    sample::SampleBackend backend;
    const boost::json::object answer = answerOf(std::size_t(state.range(0)));
    backend.route(sample::SampleBackend::Method::Get,
        QStringLiteral("/api/v1/stock/ORX/sections/overview"),
        [&answer](const sample::HttpRequest &) { return sample::HttpResponse::json(answer); });
    backend.start();
    OrvexApi api(ApiOptions {.origin = backend.origin().toString()});
    std::optional<Answer> out;
    qint64 answered = 0;
    const auto fetch = [&]() -> QCoro::Task<> {
        out = co_await call(api);
        ++answered;
    };
    fetch();
    while (!out)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    for (auto _ : state) {
        fetch();
        benchmark::DoNotOptimize(out);
    }
    if (answered != qint64(state.iterations()) + 1)
        state.SkipWithError("a call did not come from memory");
}

QCoro::Task<boost::json::object> ownCopy(OrvexApi &api)
{
    return api.get(QStringLiteral("/api/v1/stock/ORX/sections/overview"));
}

QCoro::Task<JsonAnswer> sharedAnswer(OrvexApi &api)
{
    return api.requestShared(
        HttpMethod::Get, QStringLiteral("/api/v1/stock/ORX/sections/overview"));
}

BENCHMARK_CAPTURE(requestMemoryHit, ownCopy, &ownCopy)
    ->Arg(512)
    ->Arg(2048)
    ->Arg(8192)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(requestMemoryHit, shared, &sharedAnswer)
    ->Arg(512)
    ->Arg(2048)
    ->Arg(8192)
    ->Unit(benchmark::kMicrosecond);

// CPU time of the calling thread: the work done on the event loop, whatever the scheduler does.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Saves one answer that goes to disk and waits until the store has written it.
QCoro::Task<> saveOne(JsonResponseCache &cache, FileResponseStore &store, QString key,
    JsonResponseCache::Loader loader, CachePolicy policy, QEventLoop &loop)
{
    QCoro::Task<JsonAnswer> loading
        = cache.getOrLoad(std::move(key), std::move(loader), false, policy, keep, nullptr);
    co_await std::move(loading);
    QCoro::Task<std::optional<StoredResponse>> reading = store.read("u", "http://done");
    co_await std::move(reading); // the store runs its jobs in order: the write is done
    loop.quit();
}

// The longest wait between two turns of the event loop, on the wall clock and in the loop
// thread's own CPU time, while answers are saved one at a time.
struct LoopStalls {
    double wallMs = 0;
    double cpuMs = 0;
};

// Saves answers, one at a time, while a 0 ms timer measures how long the event loop is held;
// `toDisk` tells whether they go to disk or stay in memory, the loop being the same otherwise.
void diskWriteEventLoopStall(benchmark::State &state)
{
    QTemporaryDir dir;
    auto store = std::make_shared<FileResponseStore>(dir.path());
    JsonResponseCache cache(Clock::system(), store, nullptr);
    cache.setScope(QStringLiteral("user"));
    const CachePolicy onDisk {5min, 0s, 7 * 24h, true};
    const CachePolicy inMemory {5min, 0s, 7 * 24h, false};
    // Each answer is read from its text as the request core reads a body: onto an arena of its
    // own, which the cache frees in one piece.
    const std::string text = boost::json::serialize(answerOf(std::size_t(state.range(0))));
    const auto next = std::make_shared<std::optional<boost::json::object>>();
    const JsonResponseCache::Loader loader = loaderOf(next);
    double worstCallMs = 0;
    double worstCallCpuMs = 0;
    LoopStalls writing;
    LoopStalls notWriting;
    LoopStalls *stalls = &writing;
    int round = 0;
    QElapsedTimer sinceTick;
    double cpuAtTick = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        stalls->wallMs = std::max(stalls->wallMs, sinceTick.nsecsElapsed() / 1e6);
        stalls->cpuMs = std::max(stalls->cpuMs, cpu - cpuAtTick);
        sinceTick.restart();
        cpuAtTick = cpu;
    });
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i) {
            // Saves to disk and in memory alternate, so that both meet the same machine.
            const bool toDisk = i % 2 == 0;
            stalls = toDisk ? &writing : &notWriting;
            QEventLoop loop;
            next->emplace(std::move(
                *orvex::json::readAnswer(text, orvex::json::answerElementBudget(text.size()))
                     .object));
            QElapsedTimer call;
            call.start();
            const double cpuBefore = threadCpuMs();
            saveOne(cache, *store,
                QStringLiteral("http://127.0.0.1:8765/api/v1/fund/F%1_%2").arg(round).arg(i),
                loader, toDisk ? onDisk : inMemory, loop);
            if (toDisk) {
                worstCallMs = std::max(worstCallMs, call.nsecsElapsed() / 1e6);
                worstCallCpuMs = std::max(worstCallCpuMs, threadCpuMs() - cpuBefore);
            }
            sinceTick.start();
            cpuAtTick = threadCpuMs();
            ticker.start();
            loop.exec();
            ticker.stop();
        }
        ++round;
    }
    state.counters["worst_call_ms"] = worstCallMs;
    state.counters["worst_call_cpu_ms"] = worstCallCpuMs;
    state.counters["worst_loop_stall_ms"] = writing.wallMs;
    // The event loop's own work between two turns, whatever else the machine runs.
    state.counters["worst_loop_stall_cpu_ms"] = writing.cpuMs;
    // The same loop saving in memory only: what writing adds is the difference.
    state.counters["no_write_worst_loop_stall_ms"] = notWriting.wallMs;
    state.counters["no_write_worst_loop_stall_cpu_ms"] = notWriting.cpuMs;
    state.counters["stall_over_no_write_ms"] = writing.wallMs - notWriting.wallMs;
}
BENCHMARK(diskWriteEventLoopStall)
    ->Arg(16 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
