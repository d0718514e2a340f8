/*
 * Decides when the splash leaves and how far its motion has come, all from one injected clock.
 * Launch frames start the flight if nothing else has and check whether it is time to go; settling,
 * a tap or a switch to reduced motion can also end the showing phase. The phase only moves
 * forward, from showing through leaving to gone, and the fade runs on its own timer.
 */
#include "app/shell/splash_screen_launch.h"

#include "app/shell/splash_screen_geometry.h"

#include <algorithm>

namespace orvex {

SplashLaunch::SplashLaunch(
    Clock &clock, Millis minDuration, Millis maxDuration, bool reduceMotion, QObject *parent)
    : QObject(parent),
      _clock(clock),
      _minDuration(minDuration),
      _maxDuration(maxDuration),
      _reduceMotion(reduceMotion)
{
}

SplashLaunch::~SplashLaunch() = default;

void SplashLaunch::start()
{
    if (_launchStartMs >= 0)
        return;
    _launchStartMs = _clock.monotonicMs();
    _launchTimer = _clock.repeating(kFrame, this, [this] { onLaunchFrame(); });
}

Millis SplashLaunch::sinceLaunch() const
{
    if (_launchStartMs < 0)
        return Millis(0);
    return std::min(Millis(_clock.monotonicMs() - _launchStartMs), _maxDuration);
}

double SplashLaunch::flightSeconds() const
{
    if (!_flightStart)
        return 0.0;
    // Both values are launch times, so the flight freezes with the launch clock: started at 1200
    // ms with a 5000 ms maximum, it stops at 3.8 s.
    return double((sinceLaunch() - *_flightStart).count()) / 1000.0;
}

double SplashLaunch::lockUpSeconds() const
{
    return _reduceMotion ? kStillLockUpSeconds : flightSeconds();
}

double SplashLaunch::opacity() const
{
    switch (_phase) {
    case SplashPhase::showing:
        return 1.0;
    case SplashPhase::leaving: {
        const double progress
            = double(_clock.monotonicMs() - _leaveStartMs) / double(kFade.count());
        return 1.0 - kSplashEaseIn.transform(std::clamp(progress, 0.0, 1.0));
    }
    case SplashPhase::gone:
        break;
    }
    return 0.0;
}

void SplashLaunch::onLaunchFrame()
{
    const bool completed = sinceLaunch() >= _maxDuration;
    if (completed)
        _launchTimer->cancel(); // the flight and the lock-up freeze here
    if (sinceLaunch() >= kLatestFlightStart)
        startFlight();
    maybeLeave();
    // At the maximum the splash leaves even if the content has not settled. If maybeLeave() has
    // just done so, this call does nothing.
    if (completed)
        leave();
    emit frame();
}

void SplashLaunch::startFlight()
{
    if (!_flightStart)
        _flightStart = sinceLaunch();
}

void SplashLaunch::failScene()
{
    if (_sceneFailed)
        return;
    _sceneFailed = true;
    startFlight();
    emit frame();
}

void SplashLaunch::settle()
{
    if (_settled)
        return;
    _settled = true;
    maybeLeave();
    emit frame();
}

void SplashLaunch::setReduceMotion(bool reduce)
{
    if (_reduceMotion == reduce)
        return;
    _reduceMotion = reduce;
    maybeLeave();
    emit frame();
}

void SplashLaunch::tap()
{
    if (_settled)
        leave();
}

void SplashLaunch::maybeLeave()
{
    if (!_settled)
        return;
    // Without reduced motion both limits must pass: a flight started at 1200 ms holds the splash
    // until 4200 ms, even with a minimum of 3000.
    if (_reduceMotion || (sinceLaunch() >= _minDuration && flightSeconds() >= kMinFlightSeconds))
        leave();
}

void SplashLaunch::leave()
{
    if (_phase != SplashPhase::showing)
        return;
    // Phase and start time are set before the signals, so a slot that reads opacity() already gets
    // the fade's value.
    _phase = SplashPhase::leaving;
    _leaveStartMs = _clock.monotonicMs();
    _fadeTimer = _clock.repeating(kFrame, this, [this] { onFadeFrame(); });
    emit phaseChanged(_phase);
    emit frame();
}

void SplashLaunch::onFadeFrame()
{
    // Measured by the clock, not by counting frames, so late frames don't lengthen the fade.
    if (_clock.monotonicMs() - _leaveStartMs >= kFade.count()) {
        // Cancelled, not destroyed: this runs inside the fade timer's own callback.
        _fadeTimer->cancel();
        // The launch timer is null if the splash left before start(), as when content settles
        // under reduced motion. Otherwise it may have kept the flight moving during the fade.
        if (_launchTimer)
            _launchTimer->cancel();
        _phase = SplashPhase::gone;
        emit phaseChanged(_phase);
    }
    emit frame();
}

} // namespace orvex

#include "moc_splash_screen_launch.cpp"
