/*
 * Runs the update cycle as one state variant, moved on by commands such as checkNow, by engine
 * events and by two clock timers. A command tests the state, changes it and then awaits the
 * engine, but the outcome arrives as an event in onEvent; a throw from the await only reports
 * failure. Finished checks go through checkFinished, which stops the watchdog and books the next
 * check. Since events and other commands can run during an await, the code afterwards looks again
 * at whether the object lives and the state is still its own.
 */
#include "app/update/update_controller.h"

#include "base/task_runner.h"
#include "engine/platform_exception.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace orvex {

namespace {

constexpr Millis kFirstBackoff = std::chrono::minutes(5);
constexpr int kMaxDoublings = 16;

} // namespace

UpdateController::UpdateController(UpdateEngine &engine, UpdateSettings &settings, BuildInfo build,
    Clock &clock, std::function<int()> firstCheckJitterMs, QObject *parent)
    : QObject(parent),
      _engine(engine),
      _settings(settings),
      _build(std::move(build)),
      _clock(clock),
      _firstCheckJitterMs(std::move(firstCheckJitterMs))
{
    if (!_firstCheckJitterMs) {
        // The generator is kept inside the function and advances with each draw, hence mutable.
        // bounded excludes its upper limit, so 1 is added to make 55000 possible.
        _firstCheckJitterMs
            = [random = QRandomGenerator(QRandomGenerator::global()->generate())]() mutable {
                  return int(random.bounded(kFirstCheckJitterMs + 1));
              };
    }
}

UpdateController::~UpdateController() = default;

qint64 UpdateController::currentBuild() const
{
    bool ok = false;
    const qint64 number = _build.build.toLongLong(&ok, 10);
    return ok ? number : 0;
}

bool UpdateController::enabled() const
{
    // This can turn false while running, when attach learns that no feed is configured; start
    // therefore asks again after awaiting it.
    return tryParseUpdateChannel(_build.channel) && currentBuild() > 0 && !_unconfigured;
}

UpdateChannel UpdateController::channel() const
{
    // A stored choice wins over the channel the build was made for.
    if (const auto stored = _settings.channel())
        return *stored;
    return tryParseUpdateChannel(_build.channel).value_or(UpdateChannel::stable);
}

bool UpdateController::autoDownload() const
{
    return _settings.autoDownload();
}

Millis UpdateController::backoffDelay() const
{
    if (_failureCount <= 0)
        return kRegularInterval;
    // The first failure waits 5 minutes, the second 10 and the seventh 320; the eighth would wait
    // 640 and is held at the regular 360. The count has no upper limit, so the exponent is capped
    // to keep the shift and the product from overflowing.
    const Millis delay = kFirstBackoff * (qint64(1) << std::min(_failureCount - 1, kMaxDoublings));
    return std::min(delay, kRegularInterval);
}

bool UpdateController::readyPromptVisible() const
{
    const auto *ready = std::get_if<UpdateReadyToInstall>(&_state);
    // Postponing does not hide the prompt of a required build.
    return enabled() && ready && (ready->candidate.required || !_postponed);
}

QCoro::Task<> UpdateController::start()
{
    if (!enabled() || _started)
        co_return;
    // Set before the first await, so that a second call made meanwhile returns at once.
    _started = true;
    QPointer<UpdateController> self(this);
    co_await attach();
    if (self && enabled())
        schedule(kFirstCheckDelay + Millis(_firstCheckJitterMs()));
}

QCoro::Task<> UpdateController::attach()
{
    if (_attached)
        co_return;
    // checkNow may come before start, and both attach; the flag keeps the engine's signal from
    // being connected twice, which would handle each event twice.
    _attached = true;
    connect(&_engine, &UpdateEngine::eventArrived, this, &UpdateController::onEvent);
    QPointer<UpdateController> self(this);
    // An installation without a feed has updates off: nothing to check, nothing went wrong.
    // Any other refusal shows up as the next check's failure.
    try {
        co_await _engine.configure(channel());
    } catch (const engine::PlatformException &refused) {
        if (self && refused.code() == QLatin1String("unconfigured")) {
            _unconfigured = true;
            Q_EMIT changed();
        }
    } catch (...) {
    }
}

QCoro::Task<> UpdateController::checkNow()
{
    if (!enabled() || isBusy(_state))
        co_return;
    QPointer<UpdateController> self(this);
    co_await attach();
    // Another check may have begun during the await, so the state is tested a second time.
    if (!self || isBusy(_state))
        co_return;
    // The booked check is dropped because this one books its successor when it finishes.
    if (_timer)
        _timer->cancel();
    setState(UpdateChecking {});
    // The end of the check call is not its answer: the state stays at checking until an event
    // comes. The watchdog is set first so that it also covers a call that never returns.
    _watchdog = _clock.singleShot(kCheckWatchdog, this, [this] { onWatchdog(); });
    try {
        co_await _engine.check();
    } catch (...) {
        // If an event has already settled the check, a late throw must not count as a second
        // failure.
        if (self && std::holds_alternative<UpdateChecking>(_state))
            fail(UpdateErrorKind::unknown);
    }
}

QCoro::Task<> UpdateController::download()
{
    const auto *available = std::get_if<UpdateAvailable>(&_state);
    if (!enabled() || !available)
        co_return;
    // Copied before setState overwrites the variant that `available` points into. fail also falls
    // back on this copy when a verification failure names no build.
    _candidate = available->candidate;
    setState(UpdateDownloading {*_candidate, std::nullopt});
    QPointer<UpdateController> self(this);
    try {
        co_await _engine.download();
    } catch (...) {
        if (self && std::holds_alternative<UpdateDownloading>(_state))
            fail(UpdateErrorKind::unknown);
    }
}

QCoro::Task<> UpdateController::restartNow()
{
    if (!enabled() || !std::holds_alternative<UpdateReadyToInstall>(_state))
        co_return;
    setState(UpdateInstalling {});
    QPointer<UpdateController> self(this);
    try {
        co_await _engine.installAndRelaunch();
    } catch (...) {
        if (self && std::holds_alternative<UpdateInstalling>(_state))
            fail(UpdateErrorKind::installation);
    }
}

void UpdateController::postpone()
{
    if (_postponed)
        return;
    _postponed = true;
    Q_EMIT changed();
}

QCoro::Task<> UpdateController::setChannel(UpdateChannel value)
{
    // Choosing the channel already in effect is still stored when nothing was stored before, which
    // makes the build's default an explicit choice.
    if (value == channel() && _settings.channel())
        co_return;
    _settings.setChannel(value);
    Q_EMIT changed();
    if (!enabled() || !_attached)
        co_return;
    QPointer<UpdateController> self(this);
    try {
        co_await _engine.configure(value);
    } catch (...) {
    }
    if (!self)
        co_return;
    // The open offer came from the previous channel, so it is declined before the new check.
    if (std::holds_alternative<UpdateAvailable>(_state)) {
        try {
            co_await _engine.decline(false);
        } catch (...) {
        }
        if (!self)
            co_return;
        // A download may have started during the await, and its state must not be reset to idle.
        if (std::holds_alternative<UpdateAvailable>(_state))
            setState(UpdateIdle {});
    }
    co_await checkNow();
}

QCoro::Task<> UpdateController::setAutoDownload(bool on)
{
    _settings.setAutoDownload(on);
    Q_EMIT changed();
    // An offer that arrived while the switch was off is picked up here, since onEvent reads the
    // setting only as an offer comes in.
    if (on && std::holds_alternative<UpdateAvailable>(_state))
        co_await download();
}

void UpdateController::onEvent(const UpdateEngineEvent &event)
{
    const bool checking = std::holds_alternative<UpdateChecking>(_state);
    if (const auto *found = std::get_if<UpdateFound>(&event)) {
        // An offer can arrive after the watchdog has given up on its check; it is turned down and
        // the state stays as it is.
        if (!checking) {
            decline(false);
            return;
        }
        // Comes before setState so that listeners to changed already read the new check time.
        checkFinished(false);
        const UpdateCandidate &offered = found->candidate;
        if (acceptable(offered)) {
            _candidate = offered;
            setState(UpdateAvailable {offered});
            if (autoDownload())
                spawn(this, download(), {});
        } else {
            // Only a build on the failed list is declined with skip set; one that is merely not
            // newer is declined without it.
            decline(_settings.failedBuilds().contains(offered.build));
            setState(UpdateUpToDate {});
        }
    } else if (std::holds_alternative<UpdateNotFound>(event)) {
        if (!checking)
            return;
        checkFinished(false);
        setState(UpdateUpToDate {});
    } else if (const auto *progress = std::get_if<UpdateDownloadProgress>(&event)) {
        if (const auto *downloading = std::get_if<UpdateDownloading>(&_state))
            setState(UpdateDownloading {downloading->candidate, progress->fraction});
    } else if (const auto *ready = std::get_if<UpdateReady>(&event)) {
        // A staged build is taken up from any state but installing, so it need not follow a
        // download seen here.
        if (std::holds_alternative<UpdateInstalling>(_state))
            return;
        if (checking)
            checkFinished(false);
        if (acceptable(ready->candidate)) {
            _candidate = ready->candidate;
            setState(UpdateReadyToInstall {ready->candidate});
            sendIgnoringFailure(_engine.installOnQuit());
        } else {
            sendIgnoringFailure(_engine.discard());
            setState(UpdateUpToDate {});
        }
    } else if (std::holds_alternative<UpdateInstallStarted>(event)) {
        setState(UpdateInstalling {});
    } else if (const auto *failed = std::get_if<UpdateFailed>(&event)) {
        fail(failed->kind, failed->build);
    }
}

void UpdateController::setState(UpdateState state)
{
    _state = std::move(state);
    Q_EMIT changed();
}

bool UpdateController::acceptable(const UpdateCandidate &candidate) const
{
    // Strictly newer, so moving to a channel with older builds never downgrades.
    return candidate.build > currentBuild() && !_settings.failedBuilds().contains(candidate.build);
}

void UpdateController::checkFinished(bool networkFailure)
{
    if (_watchdog)
        _watchdog->cancel();
    _lastChecked = _clock.now();
    if (networkFailure) {
        ++_failureCount;
        schedule(backoffDelay());
    } else {
        _failureCount = 0;
        schedule(kRegularInterval);
    }
}

void UpdateController::fail(UpdateErrorKind kind, std::optional<qint64> build)
{
    // A build that failed verification is remembered, so acceptable refuses it from then on. This
    // kind and a failed installation reset the failure count; the other kinds raise it and
    // lengthen the wait.
    if (kind == UpdateErrorKind::verification) {
        if (!build && _candidate)
            build = _candidate->build;
        if (build)
            _settings.addFailedBuild(*build);
        sendIgnoringFailure(_engine.discard());
        _candidate.reset();
        checkFinished(false);
    } else {
        checkFinished(kind != UpdateErrorKind::installation);
    }
    setState(UpdateError {kind});
}

void UpdateController::schedule(Millis delay)
{
    _timer = _clock.singleShot(delay, this, [this] { onTimer(); });
}

void UpdateController::onTimer()
{
    // Checks are booked one at a time, so a timer that fires during a long download must book
    // another or the chain would end.
    if (isBusy(_state))
        schedule(kRegularInterval);
    else
        spawn(this, checkNow(), {});
}

void UpdateController::onWatchdog()
{
    if (std::holds_alternative<UpdateChecking>(_state))
        fail(UpdateErrorKind::unknown);
}

void UpdateController::sendIgnoringFailure(QCoro::Task<> command)
{
    spawn(std::move(command), {});
}

void UpdateController::decline(bool skip)
{
    sendIgnoringFailure(_engine.decline(skip));
}

} // namespace orvex

#include "moc_update_controller.cpp"
