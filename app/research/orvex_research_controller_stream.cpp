// The run controller's event stream: when it is open, what its frames, errors and end do, and
// the timers that bring it back or poll instead.
#include "app/research/orvex_research_controller.h"

#include "app/research/orvex_research_frame_validation.h"
#include "app/research/orvex_research_reducer.h"

#include <algorithm>

namespace orvex {

using Mode = OrvexResearchConnectionMode;

// closeStream sets the token to 0 and each opening takes a new one, so late callbacks from a
// closed stream fail this comparison even when the epochs still hold.
bool OrvexResearchController::isCurrent(const StreamTicket &ticket) const
{
    return ticket.token == _streamToken && isCurrent(ticket.epochs);
}

// Brings the stream in line with the present state, closing or opening it as needed. The
// observation must exist, as it is dereferenced unchecked.
void OrvexResearchController::syncStream()
{
    const OrvexResearchObservationState &observation = *_observation;
    // An owed or running snapshot holds the stream back, so that it opens from the cursor the
    // snapshot leaves behind.
    const bool wanted = _isActive && !observation.isTerminal()
        && observation.connection() != Mode::polling && observation.connection() != Mode::signedOut
        && _problem != OrvexResearchReadProblem::forbidden && !observation.pending().snapshot
        && !_snapshotInFlight;
    // A stream from an older observation epoch is closed even when one is still wanted; the next
    // test can then open its replacement in the same call.
    if (_eventStream && (!wanted || _streamEpoch != observation.epoch()))
        closeStream();
    // A pending reconnect timer blocks opening, otherwise any call made in the meantime would cut
    // the back-off short.
    if (wanted && !_eventStream && !_reconnectTimer)
        openStream();
}

void OrvexResearchController::openStream()
{
    const qint64 cursor = _observation->cursor();
    // The ticket is made current before the service is called, so an exception thrown while
    // opening passes the check in streamFailed instead of being dropped as stale.
    const StreamTicket ticket {++_lastStreamToken, _observation->epoch(), epochs()};
    _streamToken = ticket.token;
    _streamEpoch = ticket.observationEpoch;
    std::optional<QString> lastEventId;
    // At cursor 0 there is no event to resume after, so no ID is sent; cursor 42 is sent as "42".
    if (cursor > 0)
        lastEventId = QString::number(cursor);
    try {
        _eventStream = _research->streamEvents(_observation->runId(), cursor, lastEventId);
    } catch (...) {
        streamFailed(ticket, std::current_exception());
        return;
    }
    setConnection(Mode::connecting);
    const QPointer<OrvexResearchController> self(this);
    // A copy: a callback may drop the stored stream while it is still being listened to.
    OrvexResearchEventStream stream = *_eventStream;
    stream.listen({
        [self, ticket](const OrvexResearchStreamFrame &frame) {
            if (self)
                self->frameArrived(ticket, frame);
        },
        [self, ticket](std::exception_ptr error) {
            if (self)
                self->streamFailed(ticket, error);
        },
        [self, ticket] {
            if (self)
                self->streamEnded(ticket);
        },
    });
}

void OrvexResearchController::closeStream()
{
    // The token and the stored stream are cleared before cancel and abort, so a callback set off
    // by either finds its ticket out of date, and a nested call returns early.
    _streamToken = 0;
    _streamEpoch.reset();
    if (!_eventStream)
        return;
    OrvexResearchEventStream stream = std::move(*_eventStream);
    _eventStream.reset();
    stream.cancel();
    stream.abort();
}

void OrvexResearchController::frameArrived(
    const StreamTicket &ticket, const OrvexResearchStreamFrame &frame)
{
    if (!isCurrent(ticket))
        return;
    if (frame.control()) {
        controlArrived(ticket, frame);
        return;
    }
    const auto event = validateOrvexResearchStreamEventFrame(_observation->runId(), frame);
    if (!event) {
        malformedFrame(ticket);
        return;
    }
    eventArrived(ticket, *event);
}

void OrvexResearchController::controlArrived(
    const StreamTicket &ticket, const OrvexResearchStreamFrame &frame)
{
    const auto control = validateOrvexResearchStreamControl(_observation->runId(), frame);
    if (!control) {
        malformedFrame(ticket);
        return;
    }
    // Any valid control frame ends this stream, whatever its kind; the kind only decides whether a
    // reconnect follows.
    closeStream();
    _observation = applyOrvexResearchControl(*_observation, *control, ticket.observationEpoch);
    // The forbidden problem set here also keeps syncStream, scheduleReconnect and schedulePoll
    // from acting while it stands.
    if (control->kind == OrvexResearchEventControlKind::authRequired) {
        cancelTimers();
        setProblem(OrvexResearchReadProblem::forbidden, orvexResearchSessionExpiredText());
        notify();
        return;
    }
    scheduleReconnect();
    notify();
    pump();
}

void OrvexResearchController::eventArrived(
    const StreamTicket &ticket, const OrvexResearchValidatedEventFrame &event)
{
    auto next = applyOrvexResearchFrame(*_observation, event, ticket.observationEpoch);
    // Only a frame that leaves the epoch unchanged marks the connection open. The delay is reset
    // here and not on opening, so a server that accepts connections but drops them before any
    // event still meets growing waits.
    if (next.epoch() == _observation->epoch() && next.connection() != Mode::live) {
        next = orvexResearchConnectionChanged(next, OrvexResearchConnectionChange::open);
        _reconnectDelay = kFirstReconnectDelay;
    }
    // An accepted event disproves only these two problems; any other stays until something else
    // clears it.
    if (_problem == OrvexResearchReadProblem::malformedStream
        || _problem == OrvexResearchReadProblem::rateLimited)
        clearProblem();
    _observation = std::move(next);
    notify();
    pump();
}

void OrvexResearchController::malformedFrame(const StreamTicket &ticket)
{
    if (ticket.token != _streamToken || !_observation)
        return;
    closeStream();
    setProblem(OrvexResearchReadProblem::malformedStream);
    connectionChanged(OrvexResearchConnectionChange::error);
    // The rejected frame may have carried a change, so both the snapshot and the stages are read
    // again instead of relying on the stream to repeat it.
    owe({}, true, true);
    scheduleReconnect();
    notify();
    pump();
}

void OrvexResearchController::streamFailed(const StreamTicket &ticket, std::exception_ptr error)
{
    if (!isCurrent(ticket))
        return;
    if (isOrvexResearchAccountChanged(error)) {
        clearForAccountChange();
        return;
    }
    closeStream();
    const OrvexResearchReadProblem problem = classifyOrvexResearchReadError(error);
    if (problem == OrvexResearchReadProblem::forbidden) {
        const bool expired = isOrvexSessionExpired(error);
        cancelTimers();
        setProblem(
            problem, expired ? std::optional(orvexResearchSessionExpiredText()) : std::nullopt);
        setConnection(expired ? Mode::signedOut : Mode::idle);
        notify();
        return;
    }
    const bool rateLimited = problem == OrvexResearchReadProblem::rateLimited;
    // Only rate limiting is shown as a problem. Other dropped connections just change the
    // connection state and are retried.
    if (rateLimited)
        setProblem(problem);
    connectionChanged(OrvexResearchConnectionChange::error);
    scheduleReconnect(rateLimited);
    notify();
    pump();
}

void OrvexResearchController::streamEnded(const StreamTicket &ticket)
{
    if (!isCurrent(ticket))
        return;
    closeStream();
    // The end of the stream is expected once the run is terminal; before that it counts as a lost
    // connection and leads to a reconnect.
    if (!_isActive || isTerminal())
        return;
    connectionChanged(OrvexResearchConnectionChange::error);
    scheduleReconnect();
    notify();
    pump();
}

void OrvexResearchController::scheduleReconnect(bool rateLimited)
{
    if (_reconnectTimer || !_isActive || _isDisposed || !_observation || isTerminal()
        || _observation->connection() == Mode::signedOut
        || _problem == OrvexResearchReadProblem::forbidden)
        return;
    Millis delay = _reconnectDelay;
    // The rate limit raises this wait only, not the stored delay. If the stored delay were 2 s and
    // the floor 30 s, this wait would be 30 s and the next ordinary one 4 s, provided the maximum
    // allows it.
    if (rateLimited)
        delay = std::max(delay, kRateLimitedReconnectDelay);
    _reconnectDelay = std::min(_reconnectDelay * 2, kMaxReconnectDelay);
    const Epochs started = epochs();
    _reconnectTimer = _clock.singleShot(delay, this, [this, started] {
        // Cleared before pumping, because a timer still held here would make syncStream refuse to
        // open the stream.
        _reconnectTimer.reset();
        if (epochsHold(started) && _isActive)
            pump();
    });
}

void OrvexResearchController::schedulePoll()
{
    if (_pollTimer || !_isActive || _isDisposed || !_observation
        || _observation->connection() == Mode::signedOut
        || _problem == OrvexResearchReadProblem::forbidden || _readFailures >= kMaxReadFailures
        || isTerminal() || _observation->connection() != Mode::polling)
        return;
    const Epochs started = epochs();
    // The interval grows when the timer fires, so the present wait uses the old value. A count of
    // 1000 becomes 3001 / 2 = 1500, and 1001 becomes 3004 / 2 = 1502, up to the maximum.
    _pollTimer = _clock.singleShot(_pollInterval, this, [this, started] {
        _pollTimer.reset();
        if (!isCurrent(started) || !_isActive)
            return;
        // Half as long again, rounded half away from zero.
        _pollInterval = std::min(Millis((_pollInterval.count() * 3 + 1) / 2), kMaxPollInterval);
        owe({}, true, true);
        pump();
    });
}

} // namespace orvex
