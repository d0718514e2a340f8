/*
 * Turns changes to the panels into jobs and runs them one at a time. A public call builds a job,
 * answers at once when it cannot be queued, and otherwise puts it in _waiting or folds it into a
 * similar edit there. A single pump coroutine moves the front job to _running, hands it to runJob
 * and stores the outcome in the job's shared result, which the callers await.
 */
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/panels/panels_workspace_controller.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

const QString kNotReady = QStringLiteral("Panels is not ready yet. Try again in a moment.");

QCoro::Task<PanelCommandOutcome> outcomeNow(PanelCommandOutcome outcome)
{
    co_return outcome;
}

// Takes the shared result by value: the coroutine frame keeps it alive after the pump has let the
// job go, and several callers may await the same one.
QCoro::Task<PanelCommandOutcome> outcomeOfJob(SharedResult<PanelCommandOutcome> outcome)
{
    co_return co_await outcome;
}

boost::json::array tabOperation(const char *op, const QString &tabId)
{
    return {boost::json::object {{"op", op}, {"tab_id", json::toStdString(tabId)}}};
}

} // namespace

// An edit with a coalesce key does not count. With one such edit waiting and nothing else, busy is
// false while saving is true.
bool PanelsWorkspaceController::busy() const
{
    const auto unmergeable = [](const JobRef &job) { return !job->coalesceKey; };
    return (_running && unmergeable(_running))
        || std::any_of(_waiting.cbegin(), _waiting.cend(), unmergeable);
}

bool PanelsWorkspaceController::saving() const
{
    return _running || !_waiting.empty();
}

bool PanelsWorkspaceController::canUndo() const
{
    return _undoTarget && _state && _revision == _undoTarget->revision;
}

std::optional<QString> PanelsWorkspaceController::undoCommandId() const
{
    return canUndo() ? std::optional(_undoTarget->commandId) : std::nullopt;
}

std::optional<QString> PanelsWorkspaceController::accountId() const
{
    const auto user = _api ? _api->user() : nullptr;
    const boost::json::value *id = user ? user->if_contains("id") : nullptr;
    if (!id || id->is_null())
        return std::nullopt;
    return id->is_string() ? json::toQString(id->as_string())
                           : QString::fromStdString(boost::json::serialize(*id));
}

PanelsWorkspaceController::JobRef PanelsWorkspaceController::newJob(
    PanelJobKind kind, std::optional<QString> tabId, PanelClientSource source) const
{
    auto job = std::make_shared<PanelCommandJob>();
    job->kind = kind;
    // The account is fixed when the job is made, not when it runs, so the outcome names the user
    // who asked.
    job->account = accountId();
    job->tabId = std::move(tabId);
    job->source = source;
    return job;
}

PanelCommandOutcome PanelsWorkspaceController::outcomeOf(
    const PanelCommandJob &job, PanelOutcomeStatus status, QString message)
{
    PanelCommandOutcome outcome;
    outcome.status = status;
    outcome.message = std::move(message);
    outcome.prompt = job.prompt;
    outcome.operations = job.operations;
    outcome.tabId = job.tabId;
    outcome.source = job.source;
    outcome.account = job.account;
    return outcome;
}

// The outcome goes back to the caller alone: it is neither emitted nor kept as the last outcome.
PanelCommandOutcome PanelsWorkspaceController::refused(QString message, const PanelCommandJob &job)
{
    return outcomeOf(job, PanelOutcomeStatus::failed, std::move(message));
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::runOperations(
    boost::json::array operations, PanelOperationsCall call)
{
    // The tab is settled now, so a selection made while the job waits does not redirect it. It is
    // read before call is moved away.
    std::optional<QString> tabId = call.tabId ? call.tabId : activeTabId();
    return operationsJob(std::move(operations), std::move(tabId), std::move(call));
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::operationsJob(
    boost::json::array operations, std::optional<QString> tabId, PanelOperationsCall call)
{
    JobRef job = newJob(PanelJobKind::operations, std::move(tabId), call.source);
    job->operations = std::move(operations);
    job->workflow = call.workflow;
    job->origin = std::move(call.origin);
    if (job->operations.empty())
        return outcomeNow(refused(QStringLiteral("Nothing to change."), *job));
    if (!_state)
        return outcomeNow(refused(kNotReady, *job));
    job->coalesceKey = panelCoalesceKey(job->operations, job->tabId);
    if (job->coalesceKey) {
        // Only a waiting edit absorbs a newer one; the one being sent is left alone.
        const auto same = std::find_if(_waiting.begin(), _waiting.end(),
            [&job](const JobRef &waiting) { return waiting->coalesceKey == job->coalesceKey; });
        // The merged edit keeps the older job's place, and both callers get its one outcome. Only
        // the front operation is merged, so this relies on keys being given to single-operation
        // jobs. With edits of keys a and b waiting, a newer a is folded into the first and goes
        // out before b.
        if (same != _waiting.end()) {
            boost::json::value &operation = (*same)->operations.front();
            operation
                = mergedPanelOperation(operation.as_object(), job->operations.front().as_object());
            (*same)->source = job->source;
            return outcomeOfJob((*same)->outcome);
        }
    }
    return queue(std::move(job));
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::sendPrompt(
    QString prompt, PanelPromptCall call)
{
    JobRef job = newJob(PanelJobKind::prompt, call.tabId ? call.tabId : activeTabId(), call.source);
    job->prompt = prompt.trimmed();
    job->correlation = std::move(call.correlation);
    if (job->prompt.isEmpty())
        return outcomeNow(refused(QStringLiteral("Type a request first."), *job));
    if (!_state)
        return outcomeNow(refused(kNotReady, *job));
    return queue(std::move(job));
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::undo(
    std::optional<PanelCorrelation> correlation)
{
    JobRef job = newJob(PanelJobKind::undo, std::nullopt,
        correlation ? PanelClientSource::voice : PanelClientSource::manual);
    job->correlation = std::move(correlation);
    return queue(std::move(job));
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::retryFailed()
{
    JobRef job = newJob(PanelJobKind::retry, std::nullopt, PanelClientSource::manual);
    if (!_failedCommand)
        return outcomeNow(refused(QStringLiteral("There is nothing to retry."), *job));
    // The job does not carry the failed command; the pump takes that from _failedCommand when it
    // starts a job.
    return queue(std::move(job));
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::renameTab(QString tabId, QString title)
{
    boost::json::array operations = tabOperation("rename_tab", tabId);
    operations.front().as_object()["title"] = json::toStdString(title);
    return operationsJob(std::move(operations), std::move(tabId), {});
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::archiveTab(QString tabId)
{
    return operationsJob(tabOperation("archive_tab", tabId), tabId, {});
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::restoreTab(QString tabId)
{
    return operationsJob(tabOperation("restore_tab", tabId), tabId, {});
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::deleteTab(QString tabId)
{
    return operationsJob(tabOperation("delete_tab", tabId), tabId, {});
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::queue(JobRef job)
{
    // After dispose no pump takes jobs, so a job queued now would never be answered.
    if (_disposed)
        return outcomeNow(refused(kPanelsClosed, *job));
    // The job goes in before the pump starts, because a QCoro task runs at once up to its first
    // suspension and would otherwise find the queue empty.
    _waiting.push_back(job);
    notify();
    startPump();
    return outcomeOfJob(job->outcome);
}

void PanelsWorkspaceController::startPump()
{
    if (_pumping)
        return;
    // Set before the call: pump may run to its end within it and clear the flag, and setting it
    // afterwards would block later starts.
    _pumping = true;
    spawn(this, pump(), ignoreFailure);
}

QCoro::Task<> PanelsWorkspaceController::pump()
{
    QPointer<PanelsWorkspaceController> self(this);
    while (!_waiting.empty() && !_disposed) {
        const JobRef job = _waiting.front();
        _waiting.pop_front();
        _running = job;
        // A failed command can be retried only until the next job starts.
        std::optional<FailedCommand> failed = std::exchange(_failedCommand, std::nullopt);
        notify();
        PanelCommandOutcome outcome;
        try {
            QCoro::Task<PanelCommandOutcome> running = runJob(job, std::move(failed));
            outcome = co_await std::move(running);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            outcome = outcomeOf(*job, PanelOutcomeStatus::failed,
                panelFailureMessage(error, QStringLiteral("That change could not be saved.")));
            if (self)
                emitOutcome(outcome);
        }
        // The controller was deleted during the wait, so no member may be touched, but the callers
        // still get their answer.
        if (!self) {
            job->outcome.setValue(outcome);
            co_return;
        }
        // Cleared before the outcome is set, so a caller that resumes sees the job as ended. That
        // caller may delete the controller, hence the second check of self.
        _running.reset();
        job->outcome.setValue(outcome);
        if (!self)
            co_return;
        notify();
    }
    // Cleared before the last notify, so a slot that queues a job there starts a new pump; jobs
    // queued earlier are picked up by the loop.
    _pumping = false;
    notify();
}

void PanelsWorkspaceController::emitOutcome(const PanelCommandOutcome &outcome)
{
    // Stored first, so slots of changed already see it through lastOutcome.
    _lastOutcome = outcome;
    if (_disposed)
        return;
    Q_EMIT changed();
    Q_EMIT outcomes(outcome);
}

} // namespace orvex
