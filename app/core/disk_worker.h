#pragma once

#include "app/app_export.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <type_traits>

namespace orvex {

// Runs blocking work (files, serialising large answers) on one background thread, one job at a
// time in the order given, so the event loop never waits for it. Results come back to the
// awaiting coroutine on its own thread. A failing job throws to its awaiter only; the next job runs
// regardless.
class ORVEX_APP_EXPORT DiskWorker {
public:
    DiskWorker();
    ~DiskWorker(); // waits for the queued jobs

    DiskWorker(const DiskWorker &) = delete;
    DiskWorker &operator=(const DiskWorker &) = delete;

    // Not a coroutine itself, so that a temporary job never becomes a coroutine parameter.
    template<typename Job>
    auto run(Job job) -> QCoro::Task<std::invoke_result_t<Job>>
    {
        return awaitResult(QtConcurrent::run(&_pool, std::move(job)));
    }

    // Queues a job nobody waits for.
    void post(std::function<void()> job) { _pool.start(std::move(job)); }

    // Blocks until every queued job has finished (tests and shutdown).
    void waitForIdle();

private:
    template<typename T>
    static QCoro::Task<T> awaitResult(QFuture<T> future)
    {
        if constexpr (std::is_void_v<T>) {
            co_await future;
        } else {
            // Awaiting the future itself would copy the result out, a whole answer at times,
            // on the awaiting thread.
            co_await QFuture<void>(future);
            co_return future.takeResult();
        }
    }

    QThreadPool _pool;
};

} // namespace orvex
