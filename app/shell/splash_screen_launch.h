#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orvex {

enum class SplashPhase { showing, leaving, gone };

// The timing of the launch splash, without any widget: the launch clock that runs from start-up
// to `maxDuration`, the flight clock that the tunnels and the lock-up follow, and the phases of
// leaving. Frames come from the injected clock, so tests step through a launch exactly.
class ORVEX_APP_EXPORT SplashLaunch : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kFrame {16};
    static constexpr Millis kFade {450};
    // The flight starts by itself at this launch time when no tunnel has drawn a frame yet.
    static constexpr Millis kLatestFlightStart {1200};
    static constexpr double kMinFlightSeconds = 3.0;
    // Reduced motion draws the lock-up as it stands once it has fully arrived.
    static constexpr double kStillLockUpSeconds = 3.2;

    SplashLaunch(Clock &clock, Millis minDuration, Millis maxDuration, bool reduceMotion,
        QObject *parent = nullptr);
    ~SplashLaunch() override;

    // Starts the launch clock; before this nothing moves.
    void start();
    // The content has settled. Only the first call counts.
    void settle();
    // Starts the flight clock unless it runs already.
    void startFlight();
    // The 3-D scene could not be built: the flat tunnel takes over and the flight starts.
    void failScene();
    // The platform's setting has changed: with reduced motion the lock-up stands still and the
    // splash leaves as soon as the content has settled.
    void setReduceMotion(bool reduce);
    // A tap on the splash: leaves once the content has settled, and is swallowed before.
    void tap();

    SplashPhase phase() const { return _phase; }
    bool settled() const { return _settled; }
    bool sceneFailed() const { return _sceneFailed; }
    bool reduceMotion() const { return _reduceMotion; }
    // Time since start-up, frozen at maxDuration.
    Millis sinceLaunch() const;
    // Seconds since the flight started, 0 before; frozen with the launch clock.
    double flightSeconds() const;
    // The flight time the lock-up is drawn at.
    double lockUpSeconds() const;
    // 1 while showing, easing in to 0 over the fade-out.
    double opacity() const;

signals:
    // Once per frame of the launch clock or of the fade, and after every change of state.
    void frame();
    void phaseChanged(orvex::SplashPhase phase);

private:
    void onLaunchFrame();
    void onFadeFrame();
    void maybeLeave();
    void leave();

    Clock &_clock;
    const Millis _minDuration;
    const Millis _maxDuration;
    bool _reduceMotion;
    qint64 _launchStartMs = -1;
    std::optional<Millis> _flightStart;
    qint64 _leaveStartMs = -1;
    SplashPhase _phase = SplashPhase::showing;
    bool _settled = false;
    bool _sceneFailed = false;
    std::unique_ptr<ClockTimer> _launchTimer;
    std::unique_ptr<ClockTimer> _fadeTimer;
};

} // namespace orvex
