#include "app/strategylab/strategy_lab_poller.h"

namespace orvex {

StrategyLabPoller::StrategyLabPoller(Clock &clock) : _clock(clock)
{
}

StrategyLabPoller::~StrategyLabPoller() = default;

void StrategyLabPoller::arm(std::function<void()> tick)
{
    cancel();
    if (_inFlight)
        return;
    _timer = _clock.singleShot(kDelay, &_context, [this, tick = std::move(tick)] {
        // Forget the timer before the tick, which may arm again; it is not destroyed while its
        // own callback runs.
        _spent = std::move(_timer);
        tick();
    });
}

QCoro::Task<bool> StrategyLabPoller::guard(std::function<QCoro::Task<>()> task)
{
    if (_inFlight)
        co_return false;
    _inFlight = true;
    cancel();
    try {
        co_await task();
    } catch (...) {
        _inFlight = false;
        throw;
    }
    _inFlight = false;
    co_return true;
}

void StrategyLabPoller::cancel()
{
    if (_timer)
        _timer->cancel();
    _timer.reset();
}

} // namespace orvex
