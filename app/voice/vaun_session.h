/*
 * Runs one voice conversation on a Qt object: callers start and stop it, press and release
 * push-to-talk, and read a status snapshot along with faster-moving values that have their own
 * signal. The audio host, backend, ledger and clock come in through a services struct.
 * Asynchronous work is tied to _generation, so a result that arrives for an earlier run can be
 * recognised and dropped. Tool calls run in batches chained through _toolChain, and while any
 * batch is counted the status and the turn's transcript are held back from changes that speech
 * would otherwise cause.
 */
#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "app/voice/live_events.h"
#include "app/voice/vaun_api.h"
#include "app/voice/vaun_audio.h"
#include "app/voice/vaun_barge_in.h"
#include "app/voice/vaun_measurement.h"
#include "base/clock.h"

#include <QObject>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

class LiveClient;
class VaunUsageLedger;

enum class VaunStatus { idle, requesting, connecting, listening, speaking, working, error };
ORVEX_APP_EXPORT bool isLive(VaunStatus status);
ORVEX_APP_EXPORT QString statusName(VaunStatus status);

enum class VaunInputMode { pushToTalk, handsFree };
enum class VaunPttEndStrategy { streamEnd, silence600 };
// The integer value is a bit position in _held: key gives 1, hud gives 2, and both held together
// give 3. Each source therefore needs its own small value.
enum class VaunPushSource { key, hud };

// An empty aec means that the state of echo cancellation is not known, which is different from a
// reported false.
struct ORVEX_APP_EXPORT VaunSnapshot {
    VaunStatus status = VaunStatus::idle;
    std::optional<QString> error;
    std::optional<QString> notice;
    std::optional<bool> aec;
    bool operator==(const VaunSnapshot &) const = default;
    bool isLive() const { return orvex::isLive(status); }
};

// What a session needs from outside; tests hand in fakes.
struct VaunSessionServices {
    // This and the next three are plain references, so the objects behind them must outlive the
    // session.
    LiveAudio &audio;
    VaunBackend &backend;
    VaunUsageLedger &ledger;
    Clock &clock;
    std::function<QCoro::Task<VaunVoiceSession>()> requestSession;
    std::function<std::unique_ptr<LiveClient>(const QString &model, const QString &token)>
        makeClient;
    // Holds the machine awake; the returned action lets go.
    std::function<std::function<void()>()> keepAwake;
    std::function<QString()> newId;
};

// One voice conversation: a voice session from the backend, the live model, the host's audio,
// who speaks when, the model's tool calls, and every way it ends.
class ORVEX_APP_EXPORT VaunSession : public QObject {
    Q_OBJECT
public:
    using ToolHandler = std::function<QCoro::Task<LiveToolResult>(LiveFunctionCall)>;

    static constexpr Millis kConnectWatchdog {20000};
    static constexpr Millis kIdleAfter {5 * 60 * 1000};
    static constexpr Millis kListenAfterConnect {4500};
    static constexpr Millis kGoodbyeAtMost {8000};
    // One silent frame per step, so kSilenceFrames steps make 15 * 40 = 600 ms of silence after a
    // press.
    static constexpr Millis kSilenceStep {40};
    static constexpr int kSilenceFrames = 15;
    // Five seconds at the 32000 bytes per second that onMicFrame reckons with: 160000 / 32000 = 5.
    static constexpr qsizetype kConnectingBufferBytes = 160000;
    static const QString kGreetingCue;

    VaunSession(VaunSessionServices services, VaunInputMode mode, VaunPttEndStrategy strategy,
        QObject *parent = nullptr);
    ~VaunSession() override;

    void start();
    void stop(std::optional<VaunEndReason> reason = std::nullopt);
    void stopAfterPlayback();
    void beginPushToTalk(VaunPushSource source = VaunPushSource::key);
    void endPushToTalk(VaunPushSource source = VaunPushSource::key);
    void releaseAllPushToTalk();
    bool sendCue(const QString &text);
    void reportVoiceGap(VaunGapKind kind, const QString &prompt, const QString &reason);
    // While no handler is set, runTools answers each call with an error result, so the model still
    // gets a reply.
    void setToolHandler(ToolHandler handler) { _toolHandler = std::move(handler); }
    void dispose();

    const VaunSnapshot &snapshot() const { return _snapshot; }
    bool isLive() const { return _snapshot.isLive(); }
    bool unavailable() const { return _unavailable; }
    VaunInputMode mode() const { return _mode; }
    bool pressed() const { return _pressed; }
    const QString &heardText() const { return _heardText; }
    int secondsRemaining() const { return _secondsRemaining; }
    double micLevel() const { return _micLevel; }
    double outputLevel() const { return _outputLevel; }
    std::optional<VaunTurnContext> turnContext() const { return _turnContext; }
    // Also true for a batch that is still queued, because the counter goes up when the call
    // arrives and not when the batch begins to run.
    bool toolBatchRunning() const { return _runningBatches > 0; }
    // Done when the audio of the last conversation has stopped.
    SharedResult<> audioStopped() const { return _audioStopped; }
    // Done when the last start has connected, failed or been overtaken.
    SharedResult<> started() const { return _started; }

    // Level values move in steps of 0.05 so that the display redraws rarely.
    static double stepped(double level);
    static QString collapsed(const QString &text);

Q_SIGNALS:
    void changed();
    // The heard text, the seconds remaining or a level moved.
    void valuesChanged();

private:
    // In the nested optionals the outer level says whether a field is mentioned at all, and the
    // inner one carries the new value, which may be empty. A single optional could not tell
    // leaving the error alone from removing it.
    struct Patch {
        std::optional<VaunStatus> status;
        std::optional<std::optional<QString>> error;
        std::optional<std::optional<QString>> notice;
        std::optional<std::optional<bool>> aec;
        bool clear = false;
    };

    // vaun_session.cpp: life cycle.
    void patch(const Patch &change);
    void toError(const QString &message);
    void toIdle(std::optional<QString> notice = std::nullopt);
    void setStatus(VaunStatus status);
    void setNotice(const QString &notice);
    QCoro::Task<> run(quint64 generation);
    void connected(quint64 generation, int maxDuration);
    void failStart(std::exception_ptr failure);
    static QString describe(std::exception_ptr failure);
    void end(std::optional<QString> notice, VaunEndReason reason);
    void teardown(VaunEndReason reason);
    void touch();
    ClockTimer *after(Millis delay, std::function<void()> callback);
    ClockTimer *every(Millis interval, std::function<void()> callback);
    void setValue(double &field, double value);

    // vaun_session_turns.cpp: audio, the model's events, presses, tools and gaps.
    void onAudioEvent(const LiveAudioEvent &event);
    void onMicFrame(const LiveMicFrame &frame);
    void onLiveEvent(const LiveEvent &event);
    void interruptTurn();
    void interruptPlayback();
    void sendPressedFrame(const QByteArray &pcm);
    void finishPress();
    void sendSilence(quint64 press, int left);
    void onToolCall(const QList<LiveFunctionCall> &calls);
    QCoro::Task<> runTools(SharedResult<> previous, QList<LiveFunctionCall> calls,
        std::optional<int> batch, quint64 generation, SharedResult<> done);
    void flushUnfulfilledTurn(std::optional<VaunEndReason> endReason = std::nullopt);
    void observe(const std::function<void(VaunObservation &)> &call);
    void dropped(const LiveConnectionException &failure);
    void startCapture(bool enabled, bool failureEnds);

    VaunSessionServices _services;
    VaunInputMode _mode;
    VaunPttEndStrategy _strategy;
    ToolHandler _toolHandler;
    VaunSnapshot _snapshot;

    QString _heardText;
    int _secondsRemaining = 0;
    double _micLevel = 0;
    double _outputLevel = 0;

    // Asynchronous work copies this before it waits and compares it afterwards; a different value
    // means that the work belongs to an earlier run and must leave the session alone.
    quint64 _generation = 0;
    // One bit per held VaunPushSource.
    int _held = 0;
    bool _pressed = false;
    // Goes up with each new press, so the timed silence after one release stops once the next
    // press begins.
    quint64 _pressGeneration = 0;
    // Microphone audio of a press that began before the connection was up. _bufferedBytes is the
    // sum of the sizes here, and both are reset together when a press starts.
    QList<QByteArray> _connectingBuffer;
    qsizetype _bufferedBytes = 0;
    // Set once a frame with bytes in it has been sent for this press. finishPress does nothing
    // without it, so a press that carried no sound sends no end marker.
    bool _pressHasAudio = false;
    // Notes a release that came before the connection, when finishPress could not yet act on it.
    bool _releasePending = false;

    std::unique_ptr<LiveClient> _client;
    bool _audioRunning = false;
    bool _connected = false;
    std::function<void()> _releaseKeepAwake;
    SharedResult<> _audioStopped;
    SharedResult<> _started;

    // True while the model is still sending its turn. _playbackActive is separate because queued
    // sound can go on playing after the model has finished, and the session settles only when both
    // are false.
    bool _modelTurnActive = false;
    bool _playbackActive = false;
    // The exact level, which the barge-in gate needs; _outputLevel holds the rounded one for
    // display.
    double _lastOutputLevel = 0;
    int _runningBatches = 0;
    // Ids wait here until runTools meets the matching result and removes them.
    QSet<QString> _cancelledIds;
    // Completion of the batch queued last; the next batch waits for it, so batches run one after
    // another.
    SharedResult<> _toolChain;
    std::optional<VaunTurnContext> _turnContext;
    bool _goodbyePending = false;
    std::optional<QString> _sessionRef;
    std::shared_ptr<VaunObservation> _observation;
    // Speech of the current turn, emptied when the turn is flushed. _heardText is the copy for
    // display and stays readable after that.
    QString _transcript;
    bool _turnReachedTool = false;

    BargeInGate _gate;
    AbandonedTurnGuard _abandoned;
    std::vector<std::unique_ptr<ClockTimer>> _timers;
    ClockTimer *_idleTimer = nullptr;
    ClockTimer *_watchdog = nullptr;
    bool _disposed = false;
    bool _unavailable = false;
};

} // namespace orvex
