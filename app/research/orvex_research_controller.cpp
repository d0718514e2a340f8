/*
 * Handles selecting, refreshing, pausing and disposing of the followed run. selectRun loads the
 * run and its stages, builds the observation and calls pump, which syncs the stream, starts owed
 * reads and schedules polling. The observation is replaced by a changed copy at each step, and owe
 * only records work there, so a pump must follow for it to be fetched. Two epoch counters let a
 * late completion see that its selection or account has passed.
 */
#include "app/research/orvex_research_controller.h"

#include "app/core/orvex_api.h"
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_reducer.h"
#include "app/research/orvex_research_validation.h"
#include "base/task_outcome.h"
#include "base/task_runner.h"

#include <algorithm>

namespace orvex {

OrvexResearchController::OrvexResearchController(std::shared_ptr<OrvexResearchApi> research,
    OrvexApi &accountSource, std::function<QString()> fingerprint, Clock &clock, QObject *parent)
    : QObject(parent),
      _research(std::move(research)),
      _clock(clock),
      _account(std::move(fingerprint))
{
    _accountWatch = connect(
        &accountSource, &OrvexApi::changed, this, &OrvexResearchController::accountSourceChanged);
}

OrvexResearchController::~OrvexResearchController()
{
    dispose();
}

std::unique_ptr<OrvexResearchController> OrvexResearchController::fromApi(
    OrvexApi &api, QObject *parent)
{
    // The guarded pointer turns null when the API object is destroyed, and the fingerprint is then
    // an empty string instead of a read through a dead object.
    const QPointer<OrvexApi> source(&api);
    return std::make_unique<OrvexResearchController>(
        std::shared_ptr<OrvexResearchApi>(OrvexResearchClient::fromApi(api)), api,
        [source] { return source ? orvexResearchAccountFingerprint(*source) : QString(); },
        api.clock(), parent);
}

std::optional<std::chrono::milliseconds> OrvexResearchController::elapsedTime() const
{
    if (!_observation)
        return std::nullopt;
    return _observation->elapsedTime(_clock.now());
}

// Holds even without an observation, which selectRun relies on: its first load finishes before one
// exists. isCurrent adds that condition.
bool OrvexResearchController::epochsHold(const Epochs &started) const
{
    return !_isDisposed && started.selection == _selectionEpoch && started.account == _accountEpoch;
}

bool OrvexResearchController::isCurrent(const Epochs &started) const
{
    return epochsHold(started) && _observation;
}

bool OrvexResearchController::isTerminal() const
{
    return _observation && _observation->isTerminal();
}

void OrvexResearchController::notify()
{
    if (!_isDisposed)
        Q_EMIT changed();
}

void OrvexResearchController::accountSourceChanged()
{
    // The source's signal alone does not clear the run; the fingerprint must have moved as well.
    if (!_isDisposed && _account.moved())
        clearForAccountChange();
}

// Leaves the epochs, stream and timers alone, so callers advance the epoch, close the stream and
// cancel the timers first.
void OrvexResearchController::resetRunState(std::optional<QString> runId)
{
    _selectedRunId = std::move(runId);
    _observation.reset();
    _artifacts.clear();
    _givenUpArtifacts.clear();
    _artifactFailureCounts.clear();
    // Reads of the previous run may still be under way when their marks are cleared; the advanced
    // epoch is what makes their completions count as stale.
    _artifactsInFlight.clear();
    _isLoading = false;
    clearProblem();
    _snapshotInFlight = _stagesInFlight = false;
    _readFailures = 0;
    _reconnectDelay = kFirstReconnectDelay;
    _pollInterval = kFirstPollInterval;
}

void OrvexResearchController::setProblem(
    OrvexResearchReadProblem problem, std::optional<QString> message)
{
    _problem = problem;
    _problemMessage = message ? *message : orvexResearchReadProblemText(problem);
}

void OrvexResearchController::clearProblem()
{
    _problem.reset();
    _problemMessage.reset();
}

void OrvexResearchController::setConnection(OrvexResearchConnectionMode mode)
{
    if (_observation)
        _observation = _observation->copyWith({.connection = mode});
}

void OrvexResearchController::connectionChanged(OrvexResearchConnectionChange change)
{
    if (_observation)
        _observation = orvexResearchConnectionChanged(*_observation, change);
}

void OrvexResearchController::owe(
    const QList<OrvexResearchQueuedArtifact> &artifacts, bool snapshot, bool stages)
{
    if (_observation)
        _observation = requeueOrvexResearchWork(*_observation, artifacts, snapshot, stages);
}

void OrvexResearchController::cancelTimers()
{
    _reconnectTimer.reset();
    _pollTimer.reset();
}

QCoro::Task<> OrvexResearchController::selectRun(QString runId)
{
    if (_isDisposed)
        co_return;
    const QString id = runId.trimmed();
    // Validation comes before the epoch moves, so a bad ID leaves the run now being followed
    // untouched.
    validateOrvexResearchUuid(id, QStringLiteral("runId"));
    ++_selectionEpoch;
    // Taken after the increment; taken earlier, this load would find itself outdated on
    // completion.
    const Epochs started = epochs();
    closeStream();
    cancelTimers();
    resetRunState(id);
    _isLoading = true;
    notify();

    const QPointer<OrvexResearchController> self(this);
    // A local copy keeps the API object alive across the awaits even if the controller is
    // destroyed meanwhile.
    const auto research = _research;
    // Both reads are started before either is awaited, so they overlap. settle carries a failure
    // as a value, so a failed run read does not skip awaiting the stages.
    auto runRead = settle(research->getRun(id));
    auto stagesRead = settle(research->listStages(id));
    const auto run = co_await std::move(runRead);
    const auto stages = co_await std::move(stagesRead);
    // The guarded pointer must be tested first, because epochsHold reads members of an object that
    // may be gone.
    if (!self || !epochsHold(started))
        co_return;
    // When both reads failed, the run's failure is the one reported.
    if (const std::exception_ptr failure = run.failure ? run.failure : stages.failure) {
        if (isOrvexResearchAccountChanged(failure)) {
            clearForAccountChange();
            co_return;
        }
        _isLoading = false;
        applyReadError(failure);
        notify();
        co_return;
    }
    _isLoading = false;
    const auto &stageList = stages.value->stages;
    // An answer for another run, or a stage without an ID, counts as unavailable, and no
    // observation is built from it.
    if (run.value->id != id
        || std::any_of(stageList.begin(), stageList.end(),
            [](const OrvexResearchStageView &stage) { return stage.id.isEmpty(); })) {
        setProblem(OrvexResearchReadProblem::unavailable);
        notify();
        co_return;
    }
    clearProblem();
    _observation = initialOrvexResearchObservation(*run.value, stageList, _artifacts.keys());
    notify();
    pump();
}

void OrvexResearchController::pump()
{
    if (_isDisposed || !_observation)
        return;
    // There is no return here: a finished run can still have owed reads to fetch, whereas an
    // inactive page stops below.
    if (isTerminal()) {
        closeStream();
        cancelTimers();
    }
    if (!_isActive) {
        closeStream();
        cancelTimers();
        return;
    }
    syncStream();
    fetchPendingWork();
    schedulePoll();
}

void OrvexResearchController::setActive(bool active)
{
    if (_isDisposed || active == _isActive)
        return;
    _isActive = active;
    if (!active) {
        closeStream();
        cancelTimers();
        // The signed-out mode is kept while inactive, because reactivation uses it to choose
        // between catching up and loading afresh.
        if (_observation && _observation->connection() != OrvexResearchConnectionMode::signedOut
            && _observation->connection() != OrvexResearchConnectionMode::idle)
            setConnection(OrvexResearchConnectionMode::idle);
        notify();
        return;
    }
    // An observed run keeps its data and only owes a new snapshot and stages. A signed-out or
    // never loaded one falls through to a full selectRun, unless a load is already running.
    if (_observation && _observation->connection() != OrvexResearchConnectionMode::signedOut) {
        _readFailures = 0;
        owe({}, true, true);
        notify();
        pump();
        return;
    }
    if (_selectedRunId && !_isLoading)
        spawn(this, selectRun(*_selectedRunId), [](std::exception_ptr) {});
}

QCoro::Task<> OrvexResearchController::refresh()
{
    if (_isDisposed || !_selectedRunId)
        co_return;
    if (!_observation) {
        co_await selectRun(*_selectedRunId);
        co_return;
    }
    // The run's seen artifacts would never queue a given-up one again: it is owed once more.
    const QList<OrvexResearchQueuedArtifact> givenUp = _givenUpArtifacts.values();
    // The list was copied out just above, so clearing here does not lose the artifacts that are
    // owed again below.
    _givenUpArtifacts.clear();
    _artifactFailureCounts.clear();
    _readFailures = 0;
    if (_observation->connection() == OrvexResearchConnectionMode::signedOut)
        setConnection(OrvexResearchConnectionMode::idle);
    clearProblem();
    owe(givenUp, true, true);
    notify();
    pump();
}

void OrvexResearchController::clearSelection()
{
    if (_isDisposed)
        return;
    ++_selectionEpoch;
    closeStream();
    cancelTimers();
    resetRunState(std::nullopt);
    notify();
}

void OrvexResearchController::clearForAccountChange()
{
    if (_isDisposed)
        return;
    // clearSelection advances the selection epoch too, so an account change moves both counters.
    ++_accountEpoch;
    clearSelection();
}

void OrvexResearchController::dispose()
{
    if (_isDisposed)
        return;
    // Set first, so notify stays silent from here on and a second call, such as the destructor's,
    // returns at once.
    _isDisposed = true;
    ++_selectionEpoch;
    disconnect(_accountWatch);
    closeStream();
    cancelTimers();
}

} // namespace orvex

#include "moc_orvex_research_controller.cpp"
