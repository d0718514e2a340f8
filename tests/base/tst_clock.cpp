/*
 * Checks timers and sleeps on a ManualClock, whose time moves when a test calls advance, and one
 * short sleep on the system clock. Callbacks run inside advance, so results can be compared right
 * after it. Timer handles are kept in locals because dropping one cancels its timer.
 */
#include "base/clock.h"
#include "base/task_runner.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace std::chrono_literals;

namespace {
// The clock and the flag are references held across the wait, so both must outlive the sleep.
QCoro::Task<> waitThenMark(Clock &clock, Millis delay, bool &done)
{
    co_await clock.sleep(delay);
    done = true;
}
} // namespace

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void firesDueTimersInOrder()
    {
        ManualClock clock;
        const QDateTime start = clock.now();
        QStringList fired;
        QList<qint64> seenAt;
        auto record = [&](const QString &name) {
            return [&, name] {
                fired << name;
                // Reads the clock inside the callback, which shows that time stands at the timer's
                // due moment: 100 for "early", not the 299 that advance is heading for.
                seenAt << start.msecsTo(clock.now());
            };
        };
        auto late = clock.singleShot(300ms, nullptr, record("late"));
        auto early = clock.singleShot(100ms, nullptr, record("early"));
        auto sameTimeFirst = clock.singleShot(200ms, nullptr, record("tie-a"));
        auto sameTimeSecond = clock.singleShot(200ms, nullptr, record("tie-b"));
        auto every = clock.repeating(150ms, nullptr, record("tick"));
        auto cancelled = clock.singleShot(50ms, nullptr, record("cancelled"));
        cancelled->cancel();

        clock.advance(299ms);
        // The 150 ms timer falls between 100 and 200, and the two timers due at 200 fire in the
        // order they were started.
        QCOMPARE(fired, (QStringList {"early", "tick", "tie-a", "tie-b"}));
        QCOMPARE(seenAt, (QList<qint64> {100, 150, 200, 200}));
        clock.advance(1ms);
        QCOMPARE(fired.mid(4),
            (QStringList {"late", "tick"})); // both due at 300: started first, fires first
        QCOMPARE(start.msecsTo(clock.now()), qint64(300));
        QCOMPARE(clock.monotonicMs(), qint64(300));

        every.reset(); // dropping the handle cancels
        // Ticks would have come at 450, 600 and so on, so a count still at 6 shows the timer is
        // gone.
        clock.advance(1000ms);
        QCOMPARE(fired.size(), 6);
    }

    void timersStartedByCallbacksFireWithinTheSameAdvance()
    {
        ManualClock clock;
        std::unique_ptr<ClockTimer> second;
        int calls = 0;
        auto first = clock.singleShot(10ms, nullptr, [&] {
            ++calls;
            // The handle is stored outside the callback; a local one would cancel the second timer
            // on return. It is due at 10 + 10 = 20 ms, just inside the advance.
            second = clock.singleShot(10ms, nullptr, [&] { ++calls; });
        });
        clock.advance(20ms);
        QCOMPARE(calls, 2);
    }

    void aDestroyedContextSilencesItsTimer()
    {
        ManualClock clock;
        int calls = 0;
        auto *context = new QObject;
        auto timer = clock.singleShot(10ms, context, [&] { ++calls; });
        delete context;
        clock.advance(20ms);
        QCOMPARE(calls, 0);
    }

    void aLongTimeOutResolvesByAdvancing()
    {
        ManualClock clock;
        bool done = false;
        spawn(waitThenMark(clock, 300s, done), {});
        clock.advance(299s);
        QVERIFY(!done);
        clock.advance(1s);
        QVERIFY(done);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void systemClockSleeps()
    {
        bool done = false;
        spawn(waitThenMark(Clock::system(), 5ms, done), {});
        // Real time has to pass here, so the macro keeps the event loop turning for up to two
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
    }
};

ORVEX_TEST_MAIN(ClockTest)
#include "tst_clock.moc"
