/*
 * Holds one copy of a call's research run and keeps it current from two sides: answers to
 * requests, which replace or overlay it, and stream envelopes, which patch it in sequence order.
 * Requests run as spawned coroutines whose failure lambda turns an exception into a shown
 * sentence. Loading or starting stores the run and its sequence, then connectStream() subscribes
 * from that sequence; a stream that ends goes through disconnected(), which schedules the next
 * connectStream(). Raising _generation makes callbacks of earlier streams inert, so it has to
 * happen before a stream is dropped.
 */
#include "app/stock/transcripts/research/transcript_research_controller.h"

#include "app/core/endpoints/transcript_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/core/random_uuid.h"
#include "base/task_runner.h"

namespace orvex {

namespace tr = transcript_research;

namespace {

// The failure's own sentence, or the operation's when it has none.
QString shownFailure(std::exception_ptr failure, const QString &fallback)
{
    // Trimmed before the test, so a message made of blanks counts as none.
    const QString text = failureText(failure).trimmed();
    return text.isEmpty() ? fallback : text;
}

} // namespace

TranscriptResearchController::TranscriptResearchController(
    OrvexApi &api, QString symbol, int year, int quarter, QObject *parent)
    : QObject(parent), _api(&api), _symbol(std::move(symbol)), _year(year), _quarter(quarter)
{
    // Stays connected for the object's life, so losing access later also ends the stream and
    // clears the run.
    connect(&api, &OrvexApi::changed, this, &TranscriptResearchController::accountChanged);
    load();
}

TranscriptResearchController::~TranscriptResearchController()
{
    // A QPointer to this object is still set while this body runs, so the raised generation is
    // what silences a callback fired by the cancel below.
    ++_generation;
    _reconnectTimer.reset();
    dropStream();
}

bool TranscriptResearchController::allowed() const
{
    // _api is a QPointer and turns null when the api object goes away, so a passed check also
    // means _api may be dereferenced.
    return _api && _api->canUseTranscriptResearch();
}

void TranscriptResearchController::load()
{
    // Without access this ends as "not loading" with no error text, and no request goes out.
    if (!allowed()) {
        _loading = false;
        emit changed();
        return;
    }
    _loading = true;
    _error.clear();
    emit changed();
    spawn(this, loadTask(), [this](std::exception_ptr failure) {
        _error = shownFailure(failure, QStringLiteral("The saved analysis could not be loaded."));
        _loading = false;
        emit changed();
    });
}

QCoro::Task<> TranscriptResearchController::loadTask()
{
    // The controller can be destroyed while the request is pending; no member may be touched after
    // the await until this pointer has been tested.
    QPointer<TranscriptResearchController> self(this);
    auto reading = endpoints::getTranscriptResearch(*_api, _symbol, _year, _quarter);
    const std::optional<json::Object> saved = co_await std::move(reading);
    if (!self || !allowed())
        co_return;
    // An empty answer means there is no saved run: loading ends without an error and no stream is
    // opened.
    if (saved)
        replaceRun(*saved);
    _loading = false;
    emit changed();
    if (saved) {
        // Must be set before connectStream(), which asks for events from this sequence on.
        _lastSequence = tr::integer(*_run, "sequence");
        connectStream();
    }
}

void TranscriptResearchController::start()
{
    if (_starting || tr::isActive(_run) || !allowed())
        return;
    // The id survives a failed attempt, so a second start() after an error repeats the same
    // request id instead of posing as a new request.
    if (!_pendingStartId)
        _pendingStartId = randomUuid();
    _starting = true;
    _error.clear();
    emit changed();
    spawn(this, startTask(*_pendingStartId), [this](std::exception_ptr failure) {
        _error = shownFailure(failure, QStringLiteral("The analysis could not be started."));
        _starting = false;
        emit changed();
    });
}

QCoro::Task<> TranscriptResearchController::startTask(QString requestId)
{
    QPointer<TranscriptResearchController> self(this);
    auto starting = endpoints::startTranscriptResearch(*_api, _symbol, _year, _quarter, requestId);
    const json::Object answer = co_await std::move(starting);
    if (!self || !allowed())
        co_return;
    replaceRun(answer);
    _starting = false;
    // Only an answer retires the id. The fields cleared after it belong to the run that was just
    // replaced.
    _pendingStartId.reset();
    _messageError.clear();
    _question.clear();
    _justCompleted.clear();
    _lastSequence = tr::integer(*_run, "sequence");
    _reconnectAttempts = 0;
    _appliedSinceGap = true;
    emit changed();
    connectStream();
}

void TranscriptResearchController::dropStream()
{
    // The member is emptied before the cancel, so a nested call finds no subscription and does
    // nothing.
    if (auto subscription = std::exchange(_subscription, std::nullopt))
        static_cast<void>(subscription->cancel());
}

void TranscriptResearchController::connectStream()
{
    _reconnectTimer.reset();
    // Raised before dropStream(), so whatever the old stream still reports while being cancelled
    // is already stale.
    const int generation = ++_generation;
    dropStream();
    if (!_api || !_run || !allowed())
        return;
    _connectionStatus = QStringLiteral("Connecting");
    emit changed();
    _subscription.emplace(
        endpoints::transcriptResearchEvents(*_api, tr::text(*_run, "id"), _lastSequence));
    QPointer<TranscriptResearchController> self(this);
    // The stream ends once: its first error or its end.
    auto ended = std::make_shared<bool>(false);
    // disconnected() leaves _generation unchanged, so the generation test alone would let an error
    // followed by the end count as two failed attempts. The shared flag lets the first one through
    // and also shuts out later events.
    const auto end = [self, generation, ended] {
        if (*ended || !self || self->_generation != generation)
            return;
        *ended = true;
        self->disconnected(generation);
    };
    _subscription->listen({.onEvent =
                               [self, generation, ended](const json::Object &envelope) {
                                   if (!*ended && self && self->_generation == generation)
                                       self->applyEnvelope(envelope);
                               },
        .onError = [end](std::exception_ptr) { end(); },
        .onDone = end});
}

void TranscriptResearchController::disconnected(int generation)
{
    if (!allowed() || generation != _generation)
        return;
    dropStream();
    _connectionStatus = QStringLiteral("Reconnecting");
    // The delay is taken before the counter rises, so the first loss asks for the delay of attempt
    // 0, the next for that of attempt 1.
    const Millis delay = tr::reconnectDelay(_reconnectAttempts);
    ++_reconnectAttempts;
    _reconnectTimer = _api->clock().singleShot(delay, this, [this] { connectStream(); });
    emit changed();
}

void TranscriptResearchController::applyEnvelope(const json::Object &envelope)
{
    const tr::EnvelopeStep step = tr::stepFor(envelope, _lastSequence, _run);
    if (step == tr::EnvelopeStep::ignore)
        return;
    if (step == tr::EnvelopeStep::resync) {
        // Neither branch moves _lastSequence, so the next stream asks again from the last applied
        // envelope. The first gap reconnects at once; if another gap comes before anything was
        // applied, the delayed path is taken.
        if (_appliedSinceGap) {
            _appliedSinceGap = false;
            connectStream();
        } else {
            disconnected(_generation);
        }
        return;
    }
    emit aboutToApply();
    const json::Object payload = tr::object(envelope, "payload");
    // Advanced before the type is looked at, so an event type that applyEvent() does not know
    // still counts as received.
    _lastSequence = tr::integer(envelope, "sequence");
    _connectionStatus = QStringLiteral("Live");
    _appliedSinceGap = true;
    if (step == tr::EnvelopeStep::snapshot) {
        replaceRun(payload);
        _justCompleted.clear();
        // Ordinary events leave the attempt counter alone; a snapshot sets it back, and so does a
        // newly started run.
        _reconnectAttempts = 0;
    } else {
        applyEvent(tr::text(envelope, "type"), payload);
    }
    emit changed();
    emit applied();
}

void TranscriptResearchController::applyEvent(const QString &type, const json::Object &payload)
{
    if (!_run)
        return;
    if (type == u"run.updated") {
        // Read before the overlay, so the reveal counter rises only on the step into completion; a
        // repeated update of a completed run leaves it alone.
        const bool wasCompleted = tr::isCompleted(_run);
        _run = tr::overlaid(*_run, payload);
        if (!wasCompleted && tr::isCompleted(_run))
            ++_revealCount;
    } else if (type == u"analysis.tasks.updated") {
        // An empty merge result leaves the run, the newly completed set and the revision as they
        // were.
        if (auto merge = tr::mergeTasks(*_run, payload)) {
            _run = std::move(merge->run);
            _justCompleted = std::move(merge->completedNow);
            ++_taskRevision;
        }
    } else if (type == u"message.updated") {
        _run = tr::withMessage(*_run, payload);
    } else if (type == u"message.delta") {
        _run = tr::withDelta(*_run, payload);
    }
}

void TranscriptResearchController::replaceRun(const json::Object &given)
{
    _run = tr::workingCopy(given);
}

void TranscriptResearchController::setQuestion(const QString &text)
{
    // An unchanged text emits nothing, so a field that writes back the text it was just given does
    // not start another round of changed().
    if (text == _question)
        return;
    _question = text;
    emit changed();
}

void TranscriptResearchController::send(const std::optional<QString> &given)
{
    const QString text = given.value_or(_question).trimmed();
    if (text.isEmpty() || _sending || !tr::isCompleted(_run) || tr::replyInProgress(*_run))
        return;
    // A retry of the same text keeps its id, a different text draws a new one: "Why?" failing and
    // sent again reuses the id, while "Why now?" gets its own.
    if (text != _pendingMessageText) {
        _pendingMessageText = text;
        _pendingMessageId = randomUuid();
    }
    _sending = true;
    _messageError.clear();
    // Kept in the question until sendTask() succeeds, so a failed send leaves the text there to
    // try again.
    _question = text;
    emit changed();
    spawn(this, sendTask(tr::text(*_run, "id"), text, *_pendingMessageId),
        [this](std::exception_ptr failure) {
            _sending = false;
            _messageError
                = shownFailure(failure, QStringLiteral("The question could not be sent."));
            emit changed();
        });
}

QCoro::Task<> TranscriptResearchController::sendTask(QString runId, QString text, QString requestId)
{
    QPointer<TranscriptResearchController> self(this);
    auto sending = endpoints::sendTranscriptResearchMessage(*_api, runId, text, requestId);
    const json::Object answer = co_await std::move(sending);
    // A new run may have replaced this one during the request; its state must not be overlaid with
    // an answer meant for the old run.
    if (!self || !allowed() || !_run || tr::text(*_run, "id") != runId)
        co_return;
    const qint64 sequence = tr::integer(answer, "sequence");
    // The stream may have overtaken the answer. With _lastSequence at 12, an answer at 11 is not
    // overlaid, while one at 12 or 13 is; the send counts as done either way.
    if (sequence >= _lastSequence) {
        _run = tr::overlaid(*_run, answer);
        _lastSequence = sequence;
    }
    _sending = false;
    _question.clear();
    _pendingMessageText.reset();
    _pendingMessageId.reset();
    emit changed();
    emit sent();
}

void TranscriptResearchController::stop()
{
    if (!_run)
        return;
    const std::optional<json::Object> reply = tr::replyInProgress(*_run);
    if (!reply)
        return;
    spawn(this, stopTask(tr::text(*_run, "id"), tr::text(*reply, "id")),
        [this](std::exception_ptr failure) {
            _messageError
                = shownFailure(failure, QStringLiteral("The reply could not be stopped."));
            emit changed();
        });
}

// The ids are taken by value because the coroutine outlives the temporaries stop() passes. Nothing
// after the await touches the object, so there is no QPointer here, and the run itself is not
// changed.
QCoro::Task<> TranscriptResearchController::stopTask(QString runId, QString messageId)
{
    auto stopping = endpoints::stopTranscriptResearchMessage(*_api, runId, messageId);
    co_await std::move(stopping);
}

void TranscriptResearchController::accountChanged()
{
    if (allowed())
        return;
    // Same order as in the destructor: callbacks are made stale first, then the timer and the
    // stream go.
    ++_generation;
    _reconnectTimer.reset();
    dropStream();
    if (!_run && !_loading)
        return;
    _run.reset();
    // loadTask() returns early once access is gone and would leave this flag set.
    _loading = false;
    _connectionStatus.clear();
    emit changed();
}

QString TranscriptResearchController::reportText() const
{
    const json::Object report = _run ? tr::object(*_run, "report") : json::Object {};
    return tr::text(report, "executive_summary") + QStringLiteral("\n\n")
        + tr::text(report, "markdown");
}

} // namespace orvex

#include "moc_transcript_research_controller.cpp"
