#pragma once

#include "base/base_export.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace orvex {

using Millis = std::chrono::milliseconds;

// A timer started through a Clock. Destroying the handle cancels the timer.
class ORVEX_BASE_EXPORT ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// The one source of time and timers. The application uses SystemClock; tests advance a
// ManualClock instead of sleeping.
class ORVEX_BASE_EXPORT Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time in UTC.
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back.
    virtual qint64 monotonicMs() const = 0;

    // Calls `callback` once after `delay`, unless the returned handle is gone or cancelled first
    // or `context` has been destroyed.
    virtual std::unique_ptr<ClockTimer> singleShot(
        Millis delay, QObject *context, std::function<void()> callback)
        = 0;
    // Calls `callback` every `interval` until cancelled.
    virtual std::unique_ptr<ClockTimer> repeating(
        Millis interval, QObject *context, std::function<void()> callback)
        = 0;

    // Resumes the awaiting coroutine after `delay`.
    QCoro::Task<> sleep(Millis delay);

    // The clock of the running application.
    static Clock &system();
};

class ORVEX_BASE_EXPORT SystemClock : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<ClockTimer> singleShot(
        Millis delay, QObject *context, std::function<void()> callback) override;
    std::unique_ptr<ClockTimer> repeating(
        Millis interval, QObject *context, std::function<void()> callback) override;
};

// A clock that stands still until a test advances it. Due timers fire in the order of their
// due time (then of their start), each seeing now() at its own due time.
class ORVEX_BASE_EXPORT ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<ClockTimer> singleShot(
        Millis delay, QObject *context, std::function<void()> callback) override;
    std::unique_ptr<ClockTimer> repeating(
        Millis interval, QObject *context, std::function<void()> callback) override;

    void advance(Millis by);
    // Moves the wall clock only (a changed system time); timers keep their schedule.
    void setNow(const QDateTime &utc);
    int pendingTimers() const;

private:
    struct Entry;
    class Timer;
    std::unique_ptr<ClockTimer> add(
        Millis delay, Millis interval, QObject *context, std::function<void()> callback);

    QDateTime _wall;
    qint64 _elapsedMs = 0;
    quint64 _nextSequence = 0;
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> _entries;
};

} // namespace orvex
