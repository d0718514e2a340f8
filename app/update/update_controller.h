#pragma once

#include "app/app_export.h"
#include "app/core/build_info.h"
#include "app/update/update_engine.h"
#include "app/update/update_settings.h"
#include "app/update/update_state.h"
#include "base/clock.h"

#include <QDateTime>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

// The application's one software-update state machine: when to check, which offered build is
// acceptable, whether to download it unasked, how long to wait after failures and when a staged
// build installs. It drives the host only through the engine and shows nothing itself.
class ORVEX_APP_EXPORT UpdateController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kRegularInterval = std::chrono::hours(6);
    static constexpr Millis kFirstCheckDelay = std::chrono::seconds(5);
    static constexpr int kFirstCheckJitterMs = 55000;
    // A check the host never answers ends as an unknown failure after this long.
    static constexpr Millis kCheckWatchdog = std::chrono::minutes(3);

    // `firstCheckJitterMs` draws 0 … 55000 inclusive; by default uniformly at random.
    UpdateController(UpdateEngine &engine, UpdateSettings &settings, BuildInfo build, Clock &clock,
        std::function<int()> firstCheckJitterMs = {}, QObject *parent = nullptr);
    ~UpdateController() override;

    const UpdateState &state() const { return _state; }
    const BuildInfo &build() const { return _build; }
    // The build record's number; 0 when it is not a decimal integer.
    qint64 currentBuild() const;
    // Release builds only: a valid channel and a build number above 0, installed with an update
    // feed the host accepts.
    bool enabled() const;
    // The host answered that this installation names no usable update feed.
    bool unconfigured() const { return _unconfigured; }
    UpdateChannel channel() const;
    bool autoDownload() const;
    Millis backoffDelay() const;
    bool readyPromptVisible() const;
    const std::optional<QDateTime> &lastChecked() const { return _lastChecked; }
    int failureCount() const { return _failureCount; }

    // Once per process: listens to the engine, configures it and schedules the first check.
    QCoro::Task<> start();
    QCoro::Task<> checkNow();
    QCoro::Task<> download();
    QCoro::Task<> restartNow();
    // Hides the ready banner of a build that is not required until the application quits.
    void postpone();
    QCoro::Task<> setChannel(UpdateChannel channel);
    QCoro::Task<> setAutoDownload(bool on);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> attach();
    void onEvent(const UpdateEngineEvent &event);
    void setState(UpdateState state);
    bool acceptable(const UpdateCandidate &candidate) const;
    void checkFinished(bool networkFailure);
    void fail(UpdateErrorKind kind, std::optional<qint64> build = std::nullopt);
    void schedule(Millis delay);
    void onTimer();
    void onWatchdog();
    // Starts a command whose failure changes nothing.
    void sendIgnoringFailure(QCoro::Task<> command);
    void decline(bool skip);

    UpdateEngine &_engine;
    UpdateSettings &_settings;
    BuildInfo _build;
    Clock &_clock;
    std::function<int()> _firstCheckJitterMs;
    UpdateState _state = UpdateIdle {};
    std::optional<UpdateCandidate> _candidate;
    std::unique_ptr<ClockTimer> _timer;
    std::unique_ptr<ClockTimer> _watchdog;
    bool _attached = false;
    bool _started = false;
    int _failureCount = 0;
    std::optional<QDateTime> _lastChecked;
    bool _postponed = false;
    bool _unconfigured = false;
};

} // namespace orvex
