/*
 * Provides time and timers in two ways behind one interface: SystemClock uses QTimer and the
 * system time, while ManualClock keeps a list of entries that fire only inside advance(). Callers
 * hold a handle whose destruction cancels the timer, and a callback is also dropped once its
 * context object is gone. Clock::sleep() is built on singleShot(), so coroutines wait on both
 * clocks in the same way.
 */
#include "base/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace orvex {

namespace {

// The QTimer is a member, so destroying the handle stops it. It fires through the event loop of
// the thread that created it, which must therefore be running.
class QtClockTimer : public ClockTimer {
public:
    QtClockTimer(Millis delay, bool repeat, QObject *context, std::function<void()> callback)
    {
        _timer.setSingleShot(!repeat);
        // Qt's default coarse type may stray by about 5% of the interval, which is 50 ms in a
        // second.
        _timer.setTimerType(Qt::PreciseTimer);
        QPointer<QObject> guard(context);
        // A null guard alone cannot tell a destroyed context from one that was never given;
        // without this flag, timers without a context would never call back.
        const bool hasContext = context != nullptr;
        QObject::connect(&_timer, &QTimer::timeout, [guard, hasContext, callback] {
            if (!hasContext || guard)
                callback();
        });
        _timer.start(delay);
    }
    void cancel() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
};

// Resumes a coroutine from a timer callback; owns the timer while the coroutine waits.
struct SleepAwaiter {
    Clock &clock;
    Millis delay;
    std::unique_ptr<ClockTimer> timer;

    // Even a zero delay suspends, so the code after sleep() runs from a timer callback and not
    // within the call.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The awaiter lives in the waiting coroutine's frame, so destroying that frame also
        // destroys the timer and the handle is not resumed afterwards.
        timer = clock.singleShot(delay, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

QCoro::Task<> Clock::sleep(Millis delay)
{
    co_await SleepAwaiter {*this, delay, nullptr};
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::monotonicMs() const
{
    // Counts from the first call and not from program start, so only the difference between two
    // readings has a meaning. All SystemClock objects share it.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

std::unique_ptr<ClockTimer> SystemClock::singleShot(
    Millis delay, QObject *context, std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(delay, false, context, std::move(callback));
}

std::unique_ptr<ClockTimer> SystemClock::repeating(
    Millis interval, QObject *context, std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(interval, true, context, std::move(callback));
}

// One scheduled callback. The clock's list owns it and the Timer handles hold it weakly, so a
// handle may outlive the clock. Cancelling only clears active; a later advance() removes the
// entry.
struct ManualClock::Entry {
    qint64 dueMs;
    qint64 intervalMs; // 0 for a single shot
    quint64 sequence;
    QPointer<QObject> context;
    bool hasContext;
    std::function<void()> callback;
    bool active = true;
};

class ManualClock::Timer : public ClockTimer {
public:
    explicit Timer(std::weak_ptr<Entry> entry) : _entry(std::move(entry)) { }
    ~Timer() override { cancel(); }
    void cancel() override
    {
        if (auto e = _entry.lock())
            e->active = false;
    }
    bool isActive() const override
    {
        auto e = _entry.lock();
        return e && e->active;
    }

private:
    std::weak_ptr<Entry> _entry;
};

ManualClock::ManualClock(QDateTime start)
    : _wall(start.toUTC()), _entries(std::make_shared<std::vector<std::shared_ptr<Entry>>>())
{
}

ManualClock::~ManualClock() = default;

QDateTime ManualClock::now() const
{
    return _wall;
}

qint64 ManualClock::monotonicMs() const
{
    return _elapsedMs;
}

std::unique_ptr<ClockTimer> ManualClock::add(
    Millis delay, Millis interval, QObject *context, std::function<void()> callback)
{
    // A negative delay counts as zero: the entry is due at once but still waits for an advance().
    // The sequence number orders entries that share a due time.
    auto entry = std::make_shared<Entry>(Entry {_elapsedMs + std::max<qint64>(0, delay.count()),
        interval.count(), _nextSequence++, context, context != nullptr, std::move(callback)});
    _entries->push_back(entry);
    return std::make_unique<Timer>(entry);
}

std::unique_ptr<ClockTimer> ManualClock::singleShot(
    Millis delay, QObject *context, std::function<void()> callback)
{
    return add(delay, Millis(0), context, std::move(callback));
}

std::unique_ptr<ClockTimer> ManualClock::repeating(
    Millis interval, QObject *context, std::function<void()> callback)
{
    // A repeating timer of no interval would fire forever within one advance.
    const Millis step = std::max(interval, Millis(1));
    return add(step, step, context, std::move(callback));
}

// Steps from one due time to the next until none is left up to the target. With a 400 ms repeating
// timer started at 0, advance(1000) fires it at 400 and 800, and the clock ends at 1000 with the
// next call due at 1200.
void ManualClock::advance(Millis by)
{
    const qint64 target = _elapsedMs + std::max<qint64>(0, by.count());
    auto entries = _entries; // callbacks may add timers or destroy this clock's users
    for (;;) {
        // Repeated on each pass, because the last callback may have cancelled timers or destroyed
        // contexts. Timers it added take part too and fire in this same advance when due by the
        // target.
        std::erase_if(
            *entries, [](const auto &e) { return !e->active || (e->hasContext && !e->context); });
        auto next
            = std::min_element(entries->begin(), entries->end(), [](const auto &a, const auto &b) {
                  return a->dueMs != b->dueMs ? a->dueMs < b->dueMs : a->sequence < b->sequence;
              });
        if (next == entries->end() || (*next)->dueMs > target)
            break;
        // Keeps the entry alive on its own, since the callback may add timers and so invalidate
        // the iterator.
        std::shared_ptr<Entry> entry = *next;
        _wall = _wall.addMSecs(entry->dueMs - _elapsedMs);
        _elapsedMs = entry->dueMs;
        // Rescheduled before the callback runs, so that cancelling from within it has the last
        // word. The new sequence number puts it behind timers already waiting for the same due
        // time.
        if (entry->intervalMs > 0) {
            entry->dueMs += entry->intervalMs;
            entry->sequence = _nextSequence++;
        } else {
            entry->active = false;
        }
        auto callback = entry->callback;
        callback();
    }
    _wall = _wall.addMSecs(target - _elapsedMs);
    _elapsedMs = target;
}

void ManualClock::setNow(const QDateTime &utc)
{
    _wall = utc.toUTC();
}

int ManualClock::pendingTimers() const
{
    // Repeats the filter of advance() because cancelled entries and those with a destroyed context
    // stay in the list until the next one.
    return int(std::count_if(_entries->begin(), _entries->end(),
        [](const auto &e) { return e->active && (!e->hasContext || e->context); }));
}

} // namespace orvex
