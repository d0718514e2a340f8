/*
 * Runs one voice session at a time, from microphone permission through audio start, session
 * request and client connection to the timers that limit it. start() spawns run(), which hands
 * over to connected() once the client is up; failures go to failStart(). Every ending passes
 * through teardown(), which raises _generation. Callbacks and resumed coroutines compare the
 * generation they captured with the current one and do nothing when it has moved on. Visible state
 * changes go through patch(), and level changes through setValue(), which signal only real
 * changes.
 */
#include "app/voice/vaun_session.h"

#include "app/core/api_failure.h"
#include "app/voice/gemini_live_client.h"
#include "app/voice/vaun_diagnostics.h"
#include "app/voice/vaun_usage_ledger.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

namespace orvex {

namespace {

const QString kCouldNotConnect
    = QStringLiteral("Vaun could not connect. Check your connection, then tap to try again.");
const QString kMicBlocked = QStringLiteral(
    "Microphone access is blocked. Allow OrvexTolvin under System Settings > Privacy & Security "
    "> Microphone, then try again.");
const QString kCouldNotStart = QStringLiteral("Voice could not start. Please try again.");

// A start failure whose sentence is shown as it is.
class StartFailure : public std::exception {
public:
    explicit StartFailure(QString message) : _message(std::move(message)) { }
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return "StartFailure"; }

private:
    QString _message;
};

} // namespace

const QString VaunSession::kGreetingCue = QStringLiteral(
    "[The user just turned on voice. Greet them as instructed, in one short sentence.]");

bool isLive(VaunStatus status)
{
    return status != VaunStatus::idle && status != VaunStatus::error;
}

QString statusName(VaunStatus status)
{
    // The order must match the values of VaunStatus, since the status is used as the index. An
    // index outside the list gives an empty string.
    static const QStringList names {QStringLiteral("idle"), QStringLiteral("requesting"),
        QStringLiteral("connecting"), QStringLiteral("listening"), QStringLiteral("speaking"),
        QStringLiteral("working"), QStringLiteral("error")};
    return names.value(int(status));
}

double VaunSession::stepped(double level)
{
    // Clamps to 0..1 and rounds to steps of 0.05: 0.43 becomes 8.6, rounds to 9 and returns 0.45.
    return std::round(std::clamp(level, 0.0, 1.0) * 20.0) / 20.0;
}

QString VaunSession::collapsed(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming comes last, so a run of blanks at either end, by then a single space, disappears
    // too.
    return QString(text).replace(blanks, QStringLiteral(" ")).trimmed();
}

VaunSession::VaunSession(
    VaunSessionServices services, VaunInputMode mode, VaunPttEndStrategy strategy, QObject *parent)
    : QObject(parent), _services(std::move(services)), _mode(mode), _strategy(strategy)
{
    // All three start out done: run() waits on _audioStopped, and the first session has no earlier
    // audio to wait for.
    _audioStopped.setDone();
    _toolChain.setDone();
    _started.setDone();
}

VaunSession::~VaunSession()
{
    if (!_disposed)
        dispose();
}

void VaunSession::patch(const Patch &change)
{
    if (_disposed)
        return;
    VaunSnapshot next = _snapshot;
    // With clear set, the new state starts from a blank snapshot, so an old error, notice or aec
    // value vanishes unless the same change supplies it. Without it, fields the change leaves out
    // keep their value.
    if (change.clear) {
        next = VaunSnapshot {};
        next.status = change.status.value_or(VaunStatus::idle);
    } else if (change.status) {
        next.status = *change.status;
    }
    if (change.error)
        next.error = *change.error;
    if (change.notice)
        next.notice = *change.notice;
    if (change.aec)
        next.aec = *change.aec;
    if (next == _snapshot)
        return;
    _snapshot = next;
    Q_EMIT changed();
}

void VaunSession::toError(const QString &message)
{
    patch({VaunStatus::error, std::optional<QString>(message), {}, {}, true});
}

void VaunSession::toIdle(std::optional<QString> notice)
{
    // The outer optional says that the notice is being set, the inner one what it becomes, so a
    // missing notice is written as empty rather than skipped.
    patch({VaunStatus::idle, {}, std::optional<std::optional<QString>>(notice), {}, true});
}

void VaunSession::setStatus(VaunStatus status)
{
    patch({status, {}, {}, {}, false});
}

void VaunSession::setNotice(const QString &notice)
{
    patch({{}, {}, std::optional<std::optional<QString>>(notice), {}, false});
}

void VaunSession::setValue(double &field, double value)
{
    if (field == value || _disposed)
        return;
    field = value;
    Q_EMIT valuesChanged();
}

// The returned pointer is borrowed: _timers owns the timer until teardown() moves the list away,
// which is why teardown() also nulls _idleTimer and _watchdog.
ClockTimer *VaunSession::after(Millis delay, std::function<void()> callback)
{
    _timers.push_back(_services.clock.singleShot(delay, this, std::move(callback)));
    return _timers.back().get();
}

ClockTimer *VaunSession::every(Millis interval, std::function<void()> callback)
{
    _timers.push_back(_services.clock.repeating(interval, this, std::move(callback)));
    return _timers.back().get();
}

// Restarts the quiet period. The earlier timer has to be cancelled, or it would still end the
// session at its old time.
void VaunSession::touch()
{
    if (_idleTimer)
        _idleTimer->cancel();
    const quint64 generation = _generation;
    _idleTimer = after(kIdleAfter, [this, generation] {
        if (generation == _generation)
            end(QStringLiteral(
                    "Vaun stopped listening after a few quiet minutes. Tap to talk again."),
                VaunEndReason::idle);
    });
}

void VaunSession::start()
{
    if (isLive() || _disposed)
        return;
    // Clears what a failed session left behind. It also raises _generation, so the value for this
    // run must be read afterwards.
    teardown(VaunEndReason::userStopped);
    const quint64 generation = _generation;
    patch({VaunStatus::requesting, {}, {}, {}, true});
    spawn(this, _services.ledger.recoverPending(), ignoreFailure);
    _started = SharedResult<>();
    QPointer<VaunSession> self(this);
    // The handler keeps its own copy of _started, so it completes the result of this run even if a
    // later start has replaced the member. A failure from a superseded run is dropped here and
    // never reaches the screen.
    spawn(this, run(generation),
        [self, generation, started = _started](std::exception_ptr failure) mutable {
            if (self && generation == self->_generation)
                self->failStart(failure);
            started.setDone();
        });
}

// Each co_await may resume after a teardown or after the object is gone, so current() is asked
// before members are touched again. It tests self first, because _generation cannot be read from a
// destroyed session. Exceptions leave the coroutine and reach the handler in start().
QCoro::Task<> VaunSession::run(quint64 generation)
{
    QPointer<VaunSession> self(this);
    const auto current = [&] { return self && generation == _generation; };
    // Waits until the previous session has finished stopping the audio, so that its late stop
    // cannot hit the audio started below.
    co_await SharedResult<>(_audioStopped);
    if (!current())
        co_return;

    MicPermission permission = co_await _services.audio.permissionStatus();
    if (!current())
        co_return;
    // A denied permission is requested again as well, and the new answer decides. A restricted one
    // is not requested and gets its own message.
    if (permission == MicPermission::notDetermined || permission == MicPermission::denied) {
        permission = co_await _services.audio.requestPermission();
        if (!current())
            co_return;
    }
    if (permission == MicPermission::restricted)
        throw StartFailure(QStringLiteral(
            "The microphone is turned off for this Mac by a profile or parental controls."));
    if (permission != MicPermission::granted)
        throw StartFailure(kMicBlocked);

    _services.audio.listen([this, generation](const LiveAudioEvent &event) {
        if (generation == _generation)
            onAudioEvent(event);
    });
    // Set before the wait, so that a teardown while the audio is still starting also stops it.
    _audioRunning = true;
    const bool aec = co_await _services.audio.start();
    if (!current())
        co_return;
    _gate = BargeInGate(BargeInTuning::forEchoCancellation(aec));
    if (_mode == VaunInputMode::pushToTalk) {
        // The button may already be down by now, so capture follows its present state.
        co_await _services.audio.setCapture(_pressed);
        if (!current())
            co_return;
    }
    // The service is optional. When present it returns the function that lets go again, which
    // teardown() calls.
    _releaseKeepAwake = _services.keepAwake ? _services.keepAwake() : std::function<void()>();
    patch({{}, {}, {}, std::optional<std::optional<bool>>(aec), false});

    // Armed only after permission and audio start, so time spent on the permission prompt does not
    // count. Its teardown() raises the generation, which makes the pending run() return quietly,
    // and the error is set afterwards.
    _watchdog = after(kConnectWatchdog, [this, generation] {
        if (generation != _generation || _connected)
            return;
        teardown(VaunEndReason::connectTimeout);
        toError(kCouldNotConnect);
    });

    const VaunVoiceSession voice = co_await _services.requestSession();
    if (!current())
        co_return;
    if (!GeminiLiveClient::isIssuedToken(voice.token))
        throw StartFailure(
            QStringLiteral("Voice credentials are unavailable. Reload and try again."));

    _sessionRef = voice.sessionRef;
    _observation = std::make_shared<VaunObservation>(voice.sessionRef,
        _mode == VaunInputMode::pushToTalk ? QStringLiteral("ptt") : QStringLiteral("hf"));
    // The ledger shares the observation before the connection is tried, so a session that fails to
    // connect is already registered.
    _services.ledger.begin(voice.sessionRef, voice.maxDurationSeconds, _observation);

    setStatus(VaunStatus::connecting);
    _client = _services.makeClient(voice.model, voice.token);
    _client->setListener([this, generation](const LiveEvent &event) {
        if (generation == _generation)
            onLiveEvent(event);
    });
    co_await _client->connect();
    if (!current())
        co_return;
    connected(generation, voice.maxDurationSeconds);
    _started.setDone();
}

void VaunSession::connected(quint64 generation, int maxDuration)
{
    // Must be worked out before the buffer is emptied below, as it decides whether the greeting is
    // sent.
    const bool talking = _pressed || !_connectingBuffer.isEmpty();
    _connected = true;
    observe([](VaunObservation &o) { o.markConnected(); });

    // Speech captured while connecting goes out first, in its original order. The buffer is moved
    // out of the member before sending, and sending may end the session, hence the generation
    // check after each chunk.
    const auto buffered = std::exchange(_connectingBuffer, {});
    _bufferedBytes = 0;
    for (const auto &chunk : buffered) {
        sendPressedFrame(chunk);
        if (generation != _generation)
            return;
    }
    // The button was released before the connection was up; the press may be finished only after
    // its buffered audio has been sent.
    if (_releasePending) {
        _releasePending = false;
        finishPress();
        if (generation != _generation)
            return;
    }

    // The session ends five seconds before the server's limit. With maxDuration 600 the countdown
    // starts at 595 and the ending timer below runs 595000 ms; with 3 both fall back to one
    // second.
    _secondsRemaining = std::max(1, maxDuration - 5);
    Q_EMIT valuesChanged();
    every(Millis(1000), [this, generation] {
        if (generation != _generation || _secondsRemaining == 0)
            return;
        --_secondsRemaining;
        Q_EMIT valuesChanged();
    });
    if (_watchdog)
        _watchdog->cancel();
    // A user who is already speaking gets no greeting, which would talk over them.
    if (!talking)
        _client->sendTextMessage(kGreetingCue);
    touch();
    after(kListenAfterConnect, [this, generation] {
        // An event may have moved the status on in the meantime, and that newer status must stay.
        if (generation == _generation && _snapshot.status == VaunStatus::connecting)
            setStatus(VaunStatus::listening);
    });
    // Widened to 64 bits before multiplying, so a large duration in milliseconds cannot overflow
    // an int.
    after(Millis(std::max<qint64>(1000, qint64(maxDuration) * 1000 - 5000)), [this, generation] {
        if (generation == _generation)
            end(QStringLiteral("This voice session reached its time limit. Tap to start another."),
                VaunEndReason::timeLimit);
    });
}

void VaunSession::failStart(std::exception_ptr failure)
{
    teardown(VaunEndReason::startFailed);
    try {
        std::rethrow_exception(failure);
    } catch (const VaunSessionException &refused) {
        // An unavailable service is remembered and shown as plain idle, not as an error. Other
        // kinds fall out of the try block and are described below like the remaining failures.
        if (refused.kind() == VaunFailureKind::notAvailable) {
            _unavailable = true;
            toIdle();
            return;
        }
    } catch (...) {
    }
    toError(describe(failure));
}

QString VaunSession::describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StartFailure &start) {
        return start.message();
    } catch (const LiveAudioException &audio) {
        if (audio.code() == QLatin1String("permission_denied"))
            return kMicBlocked;
        if (audio.code() == QLatin1String("no_input_device"))
            return QStringLiteral("No microphone was found. Connect one, then try again.");
        if (audio.code() == QLatin1String("engine_start_failed"))
            return QStringLiteral("Vaun could not start the audio engine. Try again.");
        // Unlisted audio codes show their own message, or the general sentence when that is empty.
        return audio.message().isEmpty() ? kCouldNotStart : audio.message();
    } catch (const VaunSessionException &refused) {
        return refused.message();
    } catch (const LiveConnectionException &connection) {
        return connection.message();
    } catch (const ApiFailure &api) {
        // The request core reports an unanswered call as a failure with no status.
        return api.message();
    } catch (...) {
        return kCouldNotStart;
    }
}

void VaunSession::stop(std::optional<VaunEndReason> reason)
{
    // An explicit reason wins, then a pending goodbye, then the user's stop. The choice is made
    // before teardown() resets _goodbyePending.
    teardown(
        reason.value_or(_goodbyePending ? VaunEndReason::goodbye : VaunEndReason::userStopped));
    toIdle();
}

void VaunSession::stopAfterPlayback()
{
    _goodbyePending = true;
    const quint64 generation = _generation;
    // Upper bound on the wait: if nothing has ended the session by then, stop() does, and the flag
    // set above makes the reason goodbye.
    after(kGoodbyeAtMost, [this, generation] {
        if (generation == _generation)
            stop();
    });
}

void VaunSession::end(std::optional<QString> notice, VaunEndReason reason)
{
    teardown(reason);
    toIdle(std::move(notice));
}

void VaunSession::teardown(VaunEndReason reason)
{
    // Comes first, so callbacks set off by the steps below already count as stale.
    ++_generation;
    _started.setDone();
    ++_pressGeneration;
    _pressed = false;
    _held = 0;
    _connectingBuffer.clear();
    _bufferedBytes = 0;
    _pressHasAudio = false;
    _releasePending = false;
    // Swapping the function out first means it runs once, even if teardown() is called again.
    if (auto release = std::exchange(_releaseKeepAwake, {}))
        release();
    _idleTimer = nullptr;
    _watchdog = nullptr;
    for (auto &timer : _timers)
        timer->cancel();
    // A timer may be ending the session from its own callback: it goes once that has returned.
    auto ended = std::make_shared<std::vector<std::unique_ptr<ClockTimer>>>(std::move(_timers));
    _timers.clear();
    QTimer::singleShot(0, this, [ended] {});
    _services.audio.listen({});
    if (auto client = std::move(_client)) {
        // The listener goes before the disconnect, so closing the connection is not reported back
        // to this session.
        client->setListener({});
        client->disconnect();
    }
    // The flag is true only if run() reached the audio start, so teardowns without running audio
    // leave _audioStopped as it was.
    if (std::exchange(_audioRunning, false)) {
        LiveAudio &audio = _services.audio;
        SharedResult<> stopped;
        _audioStopped = stopped;
        // Takes its values as parameters, not captures: the lambda object is gone once teardown()
        // returns, while the coroutine may still be waiting. It does not use this, since the stop
        // may outlast the session.
        auto stopAudio = [](LiveAudio &audio, SharedResult<> stopped) -> QCoro::Task<> {
            try {
                co_await audio.setCapture(false);
            } catch (...) {
            }
            try {
                co_await audio.stop();
            } catch (...) {
            }
            // Reached even when either call throws; otherwise the next run() would wait on
            // _audioStopped forever.
            stopped.setDone();
        };
        spawn(stopAudio(audio, stopped), ignoreFailure);
    }
    _gate.reset();
    _abandoned.endTurn();
    _modelTurnActive = false;
    _playbackActive = false;
    _connected = false;
    _lastOutputLevel = 0;
    // A new chain that is already done, so tool work of the next session does not queue behind
    // that of the old one.
    _toolChain = SharedResult<>();
    _toolChain.setDone();
    _runningBatches = 0;
    _cancelledIds.clear();
    _goodbyePending = false;
    _turnContext.reset();
    // Has to run before the session reference and observation are dropped, and before the ledger
    // is flushed.
    flushUnfulfilledTurn(reason);
    _sessionRef.reset();
    _observation.reset();
    spawn(this, _services.ledger.flush(), ignoreFailure);
    if (!_disposed) {
        setValue(_micLevel, 0);
        setValue(_outputLevel, 0);
    }
}

void VaunSession::dispose()
{
    if (_disposed)
        return;
    teardown(VaunEndReason::appQuit);
    // Set only after teardown(), which can then still bring both levels to zero and signal it;
    // from here on patch() and setValue() do nothing.
    _disposed = true;
}

} // namespace orvex

#include "moc_vaun_session.cpp"
