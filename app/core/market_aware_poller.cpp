/*
 * Drives a repeating tick whose period is recomputed when the market source reports a change.
 * Starting subscribes to the source, takes a hold on it and arms the timer; stopping undoes all
 * three.
 */
#include "app/core/market_aware_poller.h"

#include "app/core/market_polling.h"
#include "app/core/market_status_source.h"

namespace orvex {

MarketAwarePoller::MarketAwarePoller(MarketStatusSource &source, std::function<void()> tick,
    Millis openInterval, Millis closedInterval, QObject *parent)
    : QObject(parent),
      _source(&source),
      _clock(source.clock()),
      _tick(std::move(tick)),
      _openInterval(openInterval),
      _closedInterval(closedInterval)
{
}

MarketAwarePoller::~MarketAwarePoller()
{
    stop();
}

void MarketAwarePoller::start()
{
    if (_running || !_source)
        return;
    _running = true;
    // Connected before retain(), which may start a fetch, so that its change signal cannot be
    // missed.
    connect(_source, &MarketStatusSource::changed, this, &MarketAwarePoller::marketChanged);
    _source->retain();
    arm();
}

void MarketAwarePoller::stop()
{
    if (!_running)
        return;
    _running = false;
    if (_source) {
        disconnect(_source, nullptr, this, nullptr);
        _source->release();
    }
    _timer.reset();
    // Cleared so that a change arriving during the next start() finds no earlier period to compare
    // with and does not tick.
    _currentInterval.reset();
}

void MarketAwarePoller::configure(Millis closedInterval, Millis openInterval)
{
    _closedInterval = closedInterval;
    _openInterval = openInterval;
    if (_running)
        arm();
}

Millis MarketAwarePoller::interval() const
{
    return marketPollInterval(
        _closedInterval, _source ? _source->marketOpen() : std::nullopt, _openInterval);
}

void MarketAwarePoller::arm()
{
    _timer.reset();
    _currentInterval = interval();
    _timer = _clock.repeating(*_currentInterval, this, [this] { _tick(); });
}

void MarketAwarePoller::marketChanged()
{
    if (!_running)
        return;
    const Millis next = interval();
    // An unchanged period leaves the running timer alone, so its next tick is not pushed back.
    if (next == _currentInterval)
        return;
    // Worked out before arm() overwrites the current period. With 30 s open and 300 s closed,
    // opening gives 30 < 300 and ticks at once; closing only re-arms.
    const bool opened = _currentInterval && next < *_currentInterval;
    arm();
    if (opened)
        _tick();
}

} // namespace orvex

#include "moc_market_aware_poller.cpp"
