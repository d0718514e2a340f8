#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace orvex::host {

// A running timer; dropping the handle stops it.
class AudioTimer {
public:
    virtual ~AudioTimer() = default;
};

// Time as the live audio engine reads it, on the thread the engine runs on. The host uses
// QtAudioTimers; tests drive a manual one.
class AudioTimers {
public:
    virtual ~AudioTimers() = default;

    // Seconds on a clock that never goes back.
    virtual double uptimeSeconds() const = 0;
    // Calls `fire` once after `delay`.
    virtual std::unique_ptr<AudioTimer> once(
        std::chrono::milliseconds delay, std::function<void()> fire)
        = 0;
    // Calls `tick` at once and then every `interval`.
    virtual std::unique_ptr<AudioTimer> repeat(
        std::chrono::milliseconds interval, std::function<void()> tick)
        = 0;
};

// Event-loop timers of the calling thread and the steady clock.
class QtAudioTimers : public AudioTimers {
public:
    double uptimeSeconds() const override;
    std::unique_ptr<AudioTimer> once(
        std::chrono::milliseconds delay, std::function<void()> fire) override;
    std::unique_ptr<AudioTimer> repeat(
        std::chrono::milliseconds interval, std::function<void()> tick) override;
};

} // namespace orvex::host
