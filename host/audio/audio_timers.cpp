/*
 * Implements the audio timers on QTimer and the uptime on the steady clock. The returned handle
 * owns its QTimer, so destroying the handle stops the calls.
 */
#include "host/audio/audio_timers.h"

#include <QTimer>

namespace orvex::host {

namespace {

class QtAudioTimer : public AudioTimer {
public:
    QtAudioTimer(std::chrono::milliseconds first, std::chrono::milliseconds interval, bool repeat,
        std::function<void()> fire)
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setSingleShot(!repeat);
        _timer.setInterval(first);
        // The first wait may differ from the later ones: repeat with 33 ms starts at 0, fires on
        // the next pass of the event loop and then switches to 33. fire() comes last because it
        // may drop this handle, as the engine's levelTick does after the last buffer.
        QObject::connect(&_timer, &QTimer::timeout, [this, interval, fire = std::move(fire)] {
            if (_timer.interval() != interval.count())
                _timer.setInterval(interval);
            fire();
        });
        _timer.start();
    }

private:
    QTimer _timer;
};

} // namespace

double QtAudioTimers::uptimeSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<AudioTimer> QtAudioTimers::once(
    std::chrono::milliseconds delay, std::function<void()> fire)
{
    return std::make_unique<QtAudioTimer>(delay, delay, false, std::move(fire));
}

std::unique_ptr<AudioTimer> QtAudioTimers::repeat(
    std::chrono::milliseconds interval, std::function<void()> tick)
{
    return std::make_unique<QtAudioTimer>(
        std::chrono::milliseconds(0), interval, true, std::move(tick));
}

} // namespace orvex::host
