// The run controller's reads: the owed snapshot and stage list, each artifact once, and what a
// failed read leaves behind.
#include "app/research/orvex_research_controller.h"

#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_reducer.h"
#include "base/task_outcome.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

// The message is packed as an exception_ptr so that a mismatch found here takes the same failure
// path as an error delivered by the service.
std::exception_ptr researchError(const char *message)
{
    return std::make_exception_ptr(OrvexResearchApiException(QString::fromLatin1(message)));
}

} // namespace

// Whatever is taken from the observation here must be started, owed again or already covered by a
// stored or running artifact read, since the observation is replaced before any read begins.
void OrvexResearchController::fetchPendingWork()
{
    if (!_observation || !_isActive)
        return;
    auto [next, work] = takeOrvexResearchWork(*_observation);
    if (work.isEmpty())
        return;
    _observation = std::move(next);
    // One set of epochs serves the whole batch. Each read compares it with the controller's after
    // its wait and drops its answer if they have moved on.
    const Epochs started = epochs();
    const qint64 observationEpoch = _observation->epoch();
    const QString runId = _observation->runId();
    if (work.snapshot) {
        if (_snapshotInFlight) {
            owe({}, true, false);
        } else {
            // Raised before the call because a QCoro task runs at once up to its first suspension.
            // Set afterwards, it could overwrite the reset made by a read that had already
            // finished.
            _snapshotInFlight = true;
            spawn(this, readSnapshot(started, observationEpoch, runId), ignoreFailure);
        }
    }
    if (work.stages) {
        if (_stagesInFlight) {
            owe({}, false, true);
        } else {
            _stagesInFlight = true;
            // The cursor is captured at the start, so the reducer learns which position the list
            // was requested at even if events have moved the observation on by the time it
            // arrives.
            spawn(this, readStages(started, observationEpoch, _observation->cursor(), runId),
                ignoreFailure);
        }
    }
    for (const OrvexResearchQueuedArtifact &item : work.artifacts) {
        if (_artifacts.contains(item.artifactId) || _artifactsInFlight.contains(item.artifactId))
            continue;
        // Inserting before the read starts also handles duplicates: if one batch names the same
        // artifact twice, the second entry finds the first in flight and is skipped.
        _artifactsInFlight.insert(item.artifactId);
        spawn(this, readArtifact(started, runId, item), ignoreFailure);
    }
}

QCoro::Task<> OrvexResearchController::readSnapshot(
    Epochs started, qint64 observationEpoch, QString runId)
{
    // The controller may be destroyed during the wait, so members are touched only after this
    // pointer has been checked.
    const QPointer<OrvexResearchController> self(this);
    const auto research = _research;
    auto read = co_await settle(research->getRun(runId));
    if (!self || !isCurrent(started))
        co_return;
    _snapshotInFlight = false;
    if (isOrvexResearchAccountChanged(read.failure)) {
        clearForAccountChange();
        co_return;
    }
    // The value is read only when there is no failure. An answer for another run becomes a failure
    // and is never applied.
    if (!read.failure && read.value->id != runId)
        read.failure = researchError("Mismatched run ID in snapshot response.");
    if (read.failure) {
        readFailed(read.failure, {}, true, false);
        co_return;
    }
    clearProblem();
    _readFailures = 0;
    _reconnectDelay = kFirstReconnectDelay;
    const qint64 cursor = _observation->cursor();
    _observation = applyOrvexResearchSnapshot(*_observation, *read.value, observationEpoch);
    // Polling returns to its first interval only when the snapshot moved the cursor; a run without
    // progress keeps its lengthened interval.
    if (_observation->cursor() != cursor)
        _pollInterval = kFirstPollInterval;
    notify();
    pump();
}

// Unlike a good snapshot, a good stage list leaves the shown problem, the failure count and the
// reconnect delay as they are.
QCoro::Task<> OrvexResearchController::readStages(
    Epochs started, qint64 observationEpoch, qint64 cursor, QString runId)
{
    const QPointer<OrvexResearchController> self(this);
    const auto research = _research;
    const auto read = co_await settle(research->listStages(runId));
    if (!self || !isCurrent(started))
        co_return;
    _stagesInFlight = false;
    if (isOrvexResearchAccountChanged(read.failure)) {
        clearForAccountChange();
        co_return;
    }
    if (read.failure) {
        readFailed(read.failure, {}, false, true);
        co_return;
    }
    _observation
        = applyOrvexResearchStages(*_observation, read.value->stages, cursor, observationEpoch);
    notify();
    pump();
}

QCoro::Task<> OrvexResearchController::readArtifact(
    Epochs started, QString runId, OrvexResearchQueuedArtifact item)
{
    const QPointer<OrvexResearchController> self(this);
    const auto research = _research;
    auto read = co_await settle(research->getArtifact(runId, item.artifactId));
    if (!self || !isCurrent(started))
        co_return;
    _artifactsInFlight.remove(item.artifactId);
    // An artifact without a run ID is accepted, but one naming another run is not. Its own ID must
    // match in either case.
    if (!read.failure
        && ((read.value->runId && *read.value->runId != runId)
            || read.value->id != item.artifactId))
        read.failure = researchError("Mismatched artifact identity in response.");
    if (read.failure) {
        artifactFailed(item, read.failure);
        co_return;
    }
    _artifacts.insert(item.artifactId, *read.value);
    _givenUpArtifacts.remove(item.artifactId);
    notify();
}

void OrvexResearchController::artifactFailed(
    const OrvexResearchQueuedArtifact &item, std::exception_ptr error)
{
    if (isOrvexResearchAccountChanged(error)) {
        clearForAccountChange();
        return;
    }
    const int failures = ++_artifactFailureCounts[item.artifactId];
    const bool refused = isOrvexResearchAuthorisationFailure(error);
    // The count is raised before this test, so the limit covers all attempts, not just retries:
    // with a limit of 3, failures 1 and 2 are owed again and the third gives up. An authorisation
    // failure gives up at once.
    if (failures < kArtifactAttempts && !refused) {
        readFailed(error, {item}, false, false);
        return;
    }
    _givenUpArtifacts.insert(item.artifactId, item);
    if (refused)
        applyReadError(error);
    notify();
}

void OrvexResearchController::readFailed(std::exception_ptr error,
    const QList<OrvexResearchQueuedArtifact> &artifacts, bool snapshot, bool stages)
{
    if (!_observation)
        return;
    const OrvexResearchReadProblem problem = classifyOrvexResearchReadError(error);
    setProblem(problem);
    // A forbidden read is not owed again and starts no timer, because repeating it would meet the
    // same refusal.
    if (problem == OrvexResearchReadProblem::forbidden) {
        closeStream();
        cancelTimers();
        setConnection(isOrvexResearchSignedOutFailure(error)
                ? OrvexResearchConnectionMode::signedOut
                : OrvexResearchConnectionMode::idle);
        notify();
        return;
    }
    ++_readFailures;
    owe(artifacts, snapshot, stages);
    notify();
    // At the limit the work stays owed, but no further timer is started from here. A successful
    // snapshot sets the count back to zero.
    if (_readFailures < kMaxReadFailures)
        scheduleReconnect(problem == OrvexResearchReadProblem::rateLimited);
}

void OrvexResearchController::applyReadError(std::exception_ptr error)
{
    setProblem(classifyOrvexResearchReadError(error),
        isOrvexSessionExpired(error) ? std::optional(orvexResearchSessionExpiredText())
                                     : std::nullopt);
}

} // namespace orvex
