/*
 * Checks how spawn deals with failures of a detached task and how a SharedResult hands one outcome
 * to several waiters. The helper coroutines fail at once, fail after a sleep, or return a value,
 * and waiter records either the value or the error text in a list. Time comes from a ManualClock,
 * so a sleeping task resumes inside advance.
 */
#include "base/task_runner.h"

#include "app/core/shared_result.h"
#include "base/clock.h"
#include "tests/support/test_main.h"

#include <stdexcept>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> failAfter(Clock &clock, Millis delay)
{
    co_await clock.sleep(delay);
    throw std::runtime_error("backend unreachable");
}

QCoro::Task<> failAtOnce()
{
    throw std::logic_error("thrown before the first wait");
    // Never reached, but its presence makes the function a coroutine, so the throw ends up in the
    // task instead of reaching the caller.
    co_return;
}

// Counts how often the body starts, which tells one shared load from a load per waiter.
QCoro::Task<QString> load(Clock &clock, int &starts)
{
    ++starts;
    co_await clock.sleep(10ms);
    co_return QStringLiteral("answer");
}

QCoro::Task<> waiter(SharedResult<QString> result, QStringList &seen)
{
    try {
        seen << co_await result;
    } catch (const std::exception &e) {
        seen << QString::fromUtf8(e.what());
    }
}

} // namespace

class TasksTest : public QObject {
    Q_OBJECT
private slots:
    void failuresReachTheFailureHandler()
    {
        ManualClock clock;
        QStringList failures;
        auto collect = [&](std::exception_ptr e) { failures << failureText(e); };
        spawn(failAtOnce(), collect);
        spawn(failAfter(clock, 5ms), collect);
        // The first failure is reported before spawn returns, while the second still sleeps.
        QCOMPARE(failures, QStringList {"thrown before the first wait"});
        clock.advance(5ms);
        QCOMPARE(failures, (QStringList {"thrown before the first wait", "backend unreachable"}));

        // A handler that throws, and no handler at all, never let the failure reach Qt.
        spawn(failAtOnce(), [](std::exception_ptr) { throw std::runtime_error("again"); });
        spawn(failAtOnce(), {});
    }

    void aGoneContextSkipsTheHandler()
    {
        ManualClock clock;
        int calls = 0;
        auto *context = new QObject;
        spawn(context, failAfter(clock, 5ms), [&](std::exception_ptr) { ++calls; });
        // The context goes while the task is asleep, so the failure at 5 ms finds no one to report
        // to and the handler stays uncalled.
        delete context;
        clock.advance(5ms);
        QCOMPARE(calls, 0);
    }

    void aSharedResultServesEveryWaiter()
    {
        ManualClock clock;
        int starts = 0;
        auto shared = SharedResult<QString>::fromTask(load(clock, starts));
        QStringList seen;
        for (int i = 0; i < 3; ++i)
            spawn(waiter(shared, seen), {});
        QVERIFY(seen.isEmpty());
        clock.advance(10ms);
        QCOMPARE(seen, (QStringList {"answer", "answer", "answer"}));
        // Three waiters were served by a single run of load.
        QCOMPARE(starts, 1);
        spawn(waiter(shared, seen), {}); // a late waiter gets the settled value at once
        QCOMPARE(seen.size(), 4);
    }

    void aSharedFailureReachesEveryWaiter()
    {
        SharedResult<QString> shared;
        QStringList seen;
        spawn(waiter(shared, seen), {});
        spawn(waiter(shared, seen), {});
        shared.setFailure(std::make_exception_ptr(std::runtime_error("offline")));
        // The first outcome stands: a later value neither throws nor reaches the waiters.
        shared.setValue(QStringLiteral("ignored once settled"));
        QCOMPARE(seen, (QStringList {"offline", "offline"}));
    }
};

ORVEX_TEST_MAIN(TasksTest)
#include "tst_tasks.moc"
