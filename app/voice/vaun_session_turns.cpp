/*
 * Turns audio events, model events and key presses into status changes, outgoing audio, tool
 * replies and gap reports for the voice session. Microphone frames go straight to the client, into
 * a buffer while connecting, or through the barge-in gate, depending on the input mode and
 * connection. Model audio marks a turn and playback as active; turn completion and the drained
 * event each check the other's flag, so whichever comes last settles the status or ends a goodbye.
 * Tool batches run in sequence, and their counter keeps the working status in place. Callbacks
 * that outlive a wait compare _generation before they touch the session.
 */
#include "app/core/api_failure.h"
#include "app/voice/gemini_live_client.h"
#include "app/voice/vaun_diagnostics.h"
#include "app/voice/vaun_session.h"
#include "app/voice/vaun_usage_ledger.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

// Shared by a failed capture start and an audio error event, so both read the same to the user.
const QString kAudioStopped
    = QStringLiteral("Vaun's audio stopped unexpectedly. Tap to try again.");

// Joins several lambdas into one visitor for std::visit, with the guide below deducing their
// types. The visitor must accept every alternative, so adding an event type without a handler
// stops the build instead of being ignored at run time.
template<typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template<typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

// Keeps measurement from disturbing the conversation: a standard exception is logged and swallowed
// here. With no observation the callback does not run, so a caller that collects a value through
// it must start from a usable default, as onToolCall does with an empty batch. The ledger hears of
// a change only when the observation says it is dirty.
void VaunSession::observe(const std::function<void(VaunObservation &)> &call)
{
    if (!_observation)
        return;
    try {
        call(*_observation);
        if (_observation->consumeDirty())
            _services.ledger.observationChanged();
    } catch (const std::exception &error) {
        vaunDiagnostic(
            QStringLiteral("Vaun measurement skipped: ") + QString::fromUtf8(error.what()));
    }
}

// Ends the session after a failed send. Callers make no further use of _client once this returns.
void VaunSession::dropped(const LiveConnectionException &failure)
{
    teardown(VaunEndReason::dropped);
    toError(failure.message());
}

void VaunSession::startCapture(bool enabled, bool failureEnds)
{
    const quint64 generation = _generation;
    QPointer<VaunSession> self(this);
    // The failure can arrive after the session object is gone or has moved on to another run, so
    // the callback tests the guarded pointer first and then the generation. Switching capture off
    // passes failureEnds as false, because a failure there should not end the conversation.
    spawn(this, _services.audio.setCapture(enabled),
        [self, generation, failureEnds](std::exception_ptr) {
            if (!failureEnds || !self || generation != self->_generation || !self->isLive())
                return;
            self->teardown(VaunEndReason::audioError);
            self->toError(kAudioStopped);
        });
}

void VaunSession::interruptTurn()
{
    observe([](VaunObservation &o) { o.interrupt(); });
    // While a batch runs, the transcript and the reached-tool flag are kept, so that
    // flushUnfulfilledTurn still knows the request led to a tool and does not report it as a gap.
    if (_runningBatches == 0) {
        _transcript.clear();
        _turnReachedTool = false;
    }
}

void VaunSession::interruptPlayback()
{
    // Cleared at once, without waiting for the audio host, so code that runs next already treats
    // playback as over.
    _playbackActive = false;
    spawn(this, _services.audio.interrupt(), ignoreFailure);
}

void VaunSession::beginPushToTalk(VaunPushSource source)
{
    if (!isLive() || _mode != VaunInputMode::pushToTalk)
        return;
    // Both sources share one press. With key held _held is 1; adding hud makes it 3 without a new
    // press; letting go of key leaves 2 and the press goes on until hud is released too.
    const int bit = 1 << int(source);
    const bool wasHeld = _held & bit;
    _held |= bit;
    if (wasHeld || _pressed)
        return;
    ++_pressGeneration;
    _pressed = true;
    _releasePending = false;
    _connectingBuffer.clear();
    _bufferedBytes = 0;
    _pressHasAudio = false;
    _gate.reset();
    _heardText.clear();
    Q_EMIT valuesChanged();
    if (_modelTurnActive || _playbackActive) {
        interruptTurn();
        interruptPlayback();
        // Only a turn the model is still sending is marked as abandoned. The mark is lifted by the
        // turn's own completion or interruption event, so marking a finished turn could silence
        // the next one. The flag is cleared after this test because the test reads it.
        if (_modelTurnActive)
            _abandoned.abandon();
        _modelTurnActive = false;
    }
    // With a batch running the status stays at working; runTools changes it when the last batch is
    // done.
    if (_runningBatches == 0)
        setStatus(VaunStatus::listening);
    startCapture(true, true);
    touch();
    Q_EMIT changed();
}

void VaunSession::endPushToTalk(VaunPushSource source)
{
    _held &= ~(1 << int(source));
    if (!_pressed || _held != 0)
        return;
    _pressed = false;
    _gate.reset();
    setValue(_micLevel, 0);
    startCapture(false, false);
    // finishPress needs a connection, so an earlier release is only noted. The buffered audio
    // stays in place.
    if (_connected)
        finishPress();
    else
        _releasePending = true;
    Q_EMIT changed();
}

void VaunSession::releaseAllPushToTalk()
{
    if (_held == 0)
        return;
    // Folds the held sources into one and releases that one through the normal path: 3 becomes 1,
    // and endPushToTalk takes it to 0 and finishes the press.
    _held = 1 << int(VaunPushSource::key);
    endPushToTalk(VaunPushSource::key);
}

void VaunSession::finishPress()
{
    if (!_pressHasAudio || !_connected || !_client)
        return;
    // Cleared before sending, so a second call for the same press does nothing.
    _pressHasAudio = false;
    if (_strategy == VaunPttEndStrategy::streamEnd) {
        try {
            _client->sendAudioStreamEnd();
        } catch (const LiveConnectionException &failure) {
            dropped(failure);
        }
        return;
    }
    const quint64 press = _pressGeneration;
    const quint64 generation = _generation;
    // One frame of silence every 40 ms; a new press or the end of the session stops the series.
    auto left = std::make_shared<int>(kSilenceFrames);
    auto series = std::make_shared<ClockTimer *>(nullptr);
    *series = every(kSilenceStep, [this, press, generation, left, series] {
        // Each tick sends one frame and counts down from 15; the tick that finds 0 cancels the
        // timer. The copied press and generation numbers stop the series early, so silence is not
        // mixed into a newer press.
        if (press != _pressGeneration || generation != _generation || !_client || *left == 0) {
            (*series)->cancel();
            return;
        }
        --*left;
        try {
            // 1280 zero bytes are 40 ms at 32000 bytes per second, which matches the timer's step.
            _client->sendRealtimeAudio(QByteArray(1280, '\0'));
        } catch (const LiveConnectionException &failure) {
            dropped(failure);
        }
    });
}

void VaunSession::sendPressedFrame(const QByteArray &pcm)
{
    try {
        // Uses _client without testing it, so call this only when a client exists.
        _client->sendRealtimeAudio(pcm);
    } catch (const LiveConnectionException &failure) {
        dropped(failure);
        return;
    }
    // Only the first frame with content counts as speech activity; later frames of the same press
    // find the flag already set.
    if (!pcm.isEmpty() && !_pressHasAudio) {
        _pressHasAudio = true;
        observe([](VaunObservation &o) { o.speechActivity(); });
    }
}

void VaunSession::onMicFrame(const LiveMicFrame &frame)
{
    if (_mode == VaunInputMode::pushToTalk) {
        if (!_pressed)
            return;
        setValue(_micLevel, stepped(frame.rms));
        if (_connected) {
            sendPressedFrame(frame.pcm);
            return;
        }
        const qsizetype room = kConnectingBufferBytes - _bufferedBytes;
        // Clearing the lowest bit keeps the byte count even, so a 16-bit sample is not cut in half
        // at the limit. With 159000 bytes buffered, room is 1000, so a frame of 1280 keeps 1000
        // bytes and triggers the notice.
        const qsizetype kept = std::min(room, frame.pcm.size()) & ~qsizetype(1);
        if (kept > 0) {
            _connectingBuffer.push_back(frame.pcm.left(kept));
            _bufferedBytes += kept;
        }
        if (kept < frame.pcm.size())
            setNotice(
                QStringLiteral("Only the first five seconds held while connecting are kept."));
        return;
    }
    if (!_connected)
        return;
    setValue(_micLevel, stepped(frame.rms));
    // The gate gets the exact output level and whether sound is playing, besides the frame itself.
    // Its length in ms follows from the size: 1280 * 1000 / 32000 = 40.
    const auto decision = _gate.process({frame.pcm, frame.rms, _lastOutputLevel,
        int(frame.pcm.size() * 1000 / 32000), _playbackActive});
    if (decision.bargeIn) {
        // Barging in does by voice what a new press does by key. Playback stops first, then the
        // turn is dropped, and the speech is observed last, after the interruption.
        interruptPlayback();
        interruptTurn();
        observe([](VaunObservation &o) { o.speechActivity(); });
        if (_modelTurnActive)
            _abandoned.abandon();
        _modelTurnActive = false;
        if (_runningBatches == 0)
            setStatus(VaunStatus::listening);
    }
    // The gate decides which audio goes out, so this may send no frame or several for one input. A
    // failed send is passed over here and does not end the session, unlike in push-to-talk.
    for (const auto &pcm : decision.forward) {
        if (!_client)
            return;
        try {
            _client->sendRealtimeAudio(pcm);
        } catch (const LiveConnectionException &) {
        }
    }
}

void VaunSession::onAudioEvent(const LiveAudioEvent &event)
{
    std::visit(
        Overloaded {
            [this](const LiveMicFrame &frame) { onMicFrame(frame); },
            [this](const LiveOutLevel &out) {
                _lastOutputLevel = out.level;
                setValue(_outputLevel, stepped(out.level));
                // Moves to speaking on sound that is really coming out, but only from listening,
                // so a running tool batch or an error status is not overwritten.
                if (out.level > 0.05 && _runningBatches == 0
                    && _snapshot.status == VaunStatus::listening)
                    setStatus(VaunStatus::speaking);
            },
            [this](const LiveDrained &) {
                _playbackActive = false;
                // If the model is still sending, the goodbye is not over although the queue ran
                // dry; LiveTurnComplete then does the stopping.
                if (_goodbyePending && !_modelTurnActive)
                    stop();
                else if (!_modelTurnActive && _snapshot.status == VaunStatus::speaking)
                    setStatus(VaunStatus::listening);
            },
            [this](const LiveAecChanged &aec) {
                // The gate's tuning depends on echo cancellation, so a new gate replaces the old
                // one, and what the old one had gathered is dropped.
                _gate = BargeInGate(BargeInTuning::forEchoCancellation(aec.enabled));
                patch({{}, {}, {}, std::optional<std::optional<bool>>(aec.enabled), false});
            },
            [this](const LiveRouteChanged &) { _gate.reset(); },
            [this](const LiveSessionInactive &) {
                end(QStringLiteral("Vaun stopped because your user session became inactive."),
                    VaunEndReason::inactive);
            },
            [this](const LiveSystemSleep &) {
                end(QStringLiteral(
                        "Vaun stopped because your Mac went to sleep. Tap to talk again."),
                    VaunEndReason::sleep);
            },
            [this](const LiveAudioError &) {
                teardown(VaunEndReason::audioError);
                toError(kAudioStopped);
            },
        },
        event);
}

void VaunSession::onLiveEvent(const LiveEvent &event)
{
    std::visit(Overloaded {
                   [this](const LiveModelAudio &audio) {
                       // Late audio of an interrupted turn is dropped before any flag is set;
                       // otherwise it would bring the turn and its speaking status back.
                       if (_abandoned.abandoned())
                           return;
                       _modelTurnActive = true;
                       touch();
                       if (_runningBatches == 0)
                           setStatus(VaunStatus::speaking);
                       _playbackActive = true;
                       spawn(this, _services.audio.play(audio.pcm), ignoreFailure);
                   },
                   [this](const LiveInterrupted &) {
                       interruptTurn();
                       // The interrupted turn is over, so the abandoned mark is lifted and audio
                       // of the next turn can play.
                       _abandoned.endTurn();
                       _modelTurnActive = false;
                       interruptPlayback();
                       if (_runningBatches == 0)
                           setStatus(VaunStatus::listening);
                   },
                   [this](const LiveTurnComplete &) {
                       _abandoned.endTurn();
                       _modelTurnActive = false;
                       touch();
                       flushUnfulfilledTurn();
                       // Sound is still queued, so the status change or the goodbye is left to
                       // LiveDrained.
                       if (_playbackActive)
                           return;
                       if (_goodbyePending)
                           stop();
                       else if (_runningBatches == 0)
                           setStatus(VaunStatus::listening);
                   },
                   [this](const LiveInputTranscription &heard) {
                       // Transcription arrives in pieces, which are joined for the whole turn. A
                       // blank piece is kept but does not count as speech.
                       _transcript += heard.text;
                       _heardText = _transcript;
                       Q_EMIT valuesChanged();
                       if (!heard.text.trimmed().isEmpty())
                           observe([](VaunObservation &o) { o.speechActivity(); });
                   },
                   [this](const LiveUsageReported &usage) {
                       _services.ledger.addGeneration(usage.usage);
                       observe([](VaunObservation &o) { o.usageGeneration(); });
                   },
                   [this](const LiveToolCall &call) { onToolCall(call.calls); },
                   [this](const LiveToolCancelled &cancelled) {
                       // Cancelled calls are not stopped; runTools withholds their results from
                       // the model when the batch ends.
                       for (const auto &id : cancelled.ids)
                           _cancelledIds.insert(id);
                   },
                   [this](const LiveFailure &) {
                       if (!_connected)
                           return;
                       teardown(VaunEndReason::dropped);
                       toError(QStringLiteral("The voice connection dropped. Tap to reconnect."));
                   },
                   [this](const LiveStatusChanged &status) {
                       if (_connected && status.status == LiveSessionStatus::closed)
                           end(QStringLiteral("The voice session ended. Tap to start another."),
                               VaunEndReason::dropped);
                   },
               },
        event);
}

void VaunSession::onToolCall(const QList<LiveFunctionCall> &calls)
{
    touch();
    if (!calls.isEmpty())
        _turnReachedTool = true;
    QStringList names;
    for (const auto &call : calls)
        names << call.name;
    std::optional<int> batch;
    observe([&](VaunObservation &o) { batch = o.beginToolBatch(names); });
    // Counted on arrival, so the status stays at working between one queued batch and the next.
    ++_runningBatches;
    setStatus(VaunStatus::working);
    // The new batch takes the old tail of the chain to wait on and leaves its own completion as
    // the new tail.
    SharedResult<> previous = _toolChain;
    SharedResult<> done;
    _toolChain = done;
    spawn(this, runTools(previous, calls, batch, _generation, done), ignoreFailure);
}

QCoro::Task<> VaunSession::runTools(SharedResult<> previous, QList<LiveFunctionCall> calls,
    std::optional<int> batch, quint64 generation, SharedResult<> done)
{
    co_await previous;
    QPointer<VaunSession> self(this);
    // Tested again after each wait, because a tool may take long enough for the session to end or
    // start anew. Each way out of this coroutine sets done; a missed one would leave the next
    // batch waiting.
    const auto current = [&] { return self && generation == _generation; };
    if (!current()) {
        done.setDone();
        co_return;
    }
    _turnContext = batch && _observation ? _observation->contextFor(*batch) : std::nullopt;
    QList<LiveToolResult> results;
    for (const auto &call : calls) {
        if (!current())
            break;
        if (!_toolHandler) {
            results.push_back({call.id, call.name,
                {{"status", "error"}, {"message", "Panels is not ready yet."}}});
            continue;
        }
        try {
            // A handler's failure becomes an error result, so one bad call neither ends the batch
            // nor leaves its id unanswered.
            results.push_back(co_await _toolHandler(call));
        } catch (...) {
            const auto message = apiFailureMessage(std::current_exception())
                                     .value_or(QStringLiteral("That did not work."));
            results.push_back(
                {call.id, call.name, {{"status", "error"}, {"message", message.toStdString()}}});
        }
    }
    if (!current()) {
        if (self)
            _turnContext.reset();
        done.setDone();
        co_return;
    }
    _runningBatches = std::max(0, _runningBatches - 1);
    QList<LiveToolResult> kept;
    QList<VaunToolObservation> observed;
    for (const auto &result : results) {
        // Removing the id both tests for cancellation and clears the entry. With three results and
        // one cancelled, all three are observed but only two are sent.
        const bool cancelled = _cancelledIds.remove(result.id);
        observed.push_back({result.name, result.response, cancelled});
        if (!cancelled)
            kept.push_back(result);
    }
    if (batch)
        observe([&](VaunObservation &o) { o.finishToolBatch(*batch, observed); });
    if (!kept.isEmpty() && _client) {
        try {
            _client->sendToolResponse(kept);
        } catch (const LiveConnectionException &) {
        }
    }
    // A status other than working was set by something else in the meantime and is left alone.
    if (_runningBatches == 0 && _snapshot.status == VaunStatus::working)
        setStatus(_playbackActive ? VaunStatus::speaking : VaunStatus::listening);
    _turnContext.reset();
    done.setDone();
}

void VaunSession::flushUnfulfilledTurn(std::optional<VaunEndReason> endReason)
{
    const QString prompt = collapsed(_transcript);
    const bool reachedTool = std::exchange(_turnReachedTool, false);
    _transcript.clear();
    // Short utterances are not worth a report: "undo it" has 7 characters and is passed over,
    // while "next tab" has 8 and counts. The gap is reported before the observation closes the
    // turn, because reportVoiceGap reads the open turn.
    const bool unfulfilled = !reachedTool && prompt.size() >= 8;
    if (unfulfilled)
        reportVoiceGap(VaunGapKind::unfulfilledTurn, prompt,
            QStringLiteral("Spoken turn never reached a Panels tool."));
    observe([&](VaunObservation &o) {
        if (endReason)
            o.end(*endReason, unfulfilled);
        else
            o.generationComplete(unfulfilled);
    });
}

void VaunSession::reportVoiceGap(VaunGapKind kind, const QString &prompt, const QString &reason)
{
    const QString said = collapsed(prompt);
    const bool attempted = _sessionRef.has_value() && said.size() >= 8;
    // The gap is measured even when it is not sent, with attempted telling the two apart. Sending
    // needs a session reference and at least 8 characters of speech.
    observe([&](VaunObservation &o) { o.gapReported(wireName(kind), attempted); });
    if (!attempted)
        return;
    QString why = collapsed(reason);
    why = why.isEmpty() ? QStringLiteral("Unfulfilled voice turn.") : why.left(600);
    const auto open = _observation ? _observation->openTurn() : std::nullopt;
    VaunGapReport gap {*_sessionRef, _services.newId(), said.left(4000), why, kind,
        open ? std::optional(open->turnRef) : std::nullopt};
    spawn(this, _services.backend.reportGap(std::move(gap)), ignoreFailure);
}

bool VaunSession::sendCue(const QString &text)
{
    // A cue is refused while tools run, so it does not come between a call and its reply. False
    // tells the caller that nothing was sent.
    if (!_client || _client->status() != LiveSessionStatus::connected || _runningBatches > 0)
        return false;
    try {
        _client->sendTextMessage(text);
        return true;
    } catch (const LiveConnectionException &) {
        return false;
    }
}

} // namespace orvex
