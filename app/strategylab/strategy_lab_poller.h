#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvex {

// A one-shot three-second poll that its owner re-arms after each read while the run it watches
// still moves: at most one timer and one read at a time, and reads never overlap.
class ORVEX_APP_EXPORT StrategyLabPoller {
public:
    static constexpr Millis kDelay {3000};

    explicit StrategyLabPoller(Clock &clock);
    ~StrategyLabPoller();

    // Replaces any pending tick; does nothing while a guarded read runs.
    void arm(std::function<void()> tick);
    // Runs `task` unless one already runs (then false at once); a failure clears the flag and
    // propagates.
    QCoro::Task<bool> guard(std::function<QCoro::Task<>()> task);
    void cancel();

    bool inFlight() const { return _inFlight; }
    bool armed() const { return _timer != nullptr; }

private:
    Clock &_clock;
    QObject _context;
    std::unique_ptr<ClockTimer> _timer;
    std::unique_ptr<ClockTimer> _spent;
    bool _inFlight = false;
};

} // namespace orvex
