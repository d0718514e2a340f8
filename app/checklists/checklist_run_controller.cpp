/*
 * Loads a checklist run, switches between it and its earlier runs, and sends the user's changes to
 * the server, keeping the outcome in one _state value. Each operation is a coroutine that updates
 * _state, announces it through notifyIfChanged, awaits the API and checks that the controller
 * still exists before it writes the answer. load and selectRun also compare a generation number,
 * so an answer overtaken by a newer request is dropped. Server answers enter _state through
 * accept. cancelActiveRun stops the research loop before a load, a selection, a pause or disposal,
 * while changes and deletion refuse to start as long as the loop runs.
 */
#include "app/checklists/checklist_run_controller.h"

#include "app/ask/ask_transports.h"
#include "app/checklists/checklists_api.h"
#include "app/core/api_failure.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

// Rethrows to get at the type: an ApiFailure with status 404 or the code "unavailable" counts, and
// every other exception gives false. The pointer must hold an exception, because
// std::rethrow_exception does not accept null.
bool isUnavailableFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        return apiFailure.status() == 404 || apiFailure.code() == u"unavailable";
    } catch (...) {
        return false;
    }
}

// Falls through to the general sentence at the end whenever the exception has no usable text, so
// the result is never empty.
QString errorMessage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        if (!apiFailure.message().trimmed().isEmpty())
            return apiFailure.message();
    } catch (const std::exception &other) {
        const QString text = QString::fromUtf8(other.what());
        // The prefix is 11 characters long, hence mid(11): "Exception: disk full" becomes "disk
        // full". Text without the prefix is not shown and gives the general sentence instead.
        if (text.startsWith(u"Exception: ") && !text.mid(11).trimmed().isEmpty())
            return text.mid(11).trimmed();
    } catch (...) {
    }
    return QStringLiteral("The checklist could not complete that request.");
}

} // namespace

// The activity is replaced on each call, so passing {} clears it, while omitted cells and text
// keep their present values. An empty list given as newCells does replace the cells.
ChecklistLiveItem ChecklistLiveItem::copyWith(QString newActivity,
    std::optional<QList<ChecklistCell>> newCells, std::optional<QString> newText) const
{
    return {ordinal, newText.value_or(text), newCells.value_or(cells), std::move(newActivity)};
}

ChecklistRunController::ChecklistRunController(OrvexApi &api, Clock &clock, const QString &runId,
    std::optional<ChecklistRunView> initialRun, bool active, QObject *parent)
    : QObject(parent),
      _api(api),
      _clock(clock),
      _transport(std::make_unique<ChecklistAskTransport>(api))
{
    _state.runId = runId.trimmed();
    _state.active = active;
    if (initialRun) {
        if (initialRun->isUnavailableAnswer())
            _state.unavailable = true;
        else
            accept(*initialRun, true, false);
    }
    // Makes the starting state the baseline, so the first changed() signal comes only when
    // something differs from what the constructor set up.
    _lastNotified = _state;
}

ChecklistRunController::~ChecklistRunController()
{
    dispose();
}

bool ChecklistRunController::canRun() const
{
    return !_state.unavailable && !isHistory() && _state.view && _state.view->canRun();
}

QList<ChecklistRunSummary> ChecklistRunController::selectableHistory() const
{
    // Without a current run this id is empty, so every entry that has an id stays in the list.
    const QString currentId = _state.currentRun ? _state.currentRun->id : QString();
    QList<ChecklistRunSummary> entries;
    for (const ChecklistRunSummary &summary : _state.history)
        if (summary.id != currentId)
            entries.append(summary);
    return entries;
}

void ChecklistRunController::notifyIfChanged()
{
    if (_disposed || _state == _lastNotified)
        return;
    // Recorded before the signal goes out, so a slot that calls back into the controller does not
    // announce the same state again.
    _lastNotified = _state;
    Q_EMIT changed();
}

// With asCurrent false only the view changes. currentRun and history then still describe the
// newest run, which is what selectRun needs to return from an earlier one.
void ChecklistRunController::accept(const ChecklistRunView &run, bool asCurrent, bool notify)
{
    if (_disposed)
        return;
    _state.view = run;
    if (asCurrent) {
        _state.currentRun = run;
        // An answer without an id keeps the id already selected, so a later reload still knows
        // what to ask for.
        if (!run.id.isEmpty())
            _state.runId = run.id;
        _state.history = run.priorRuns;
    }
    if (notify)
        notifyIfChanged();
}

void ChecklistRunController::markUnavailable()
{
    _state.unavailable = true;
    _state.currentRun.reset();
}

// Outside the loop an unavailable failure leaves the error text alone, since the callers cleared
// it before sending. Inside the loop it is cleared here, so that only the unavailable flag reports
// the condition.
void ChecklistRunController::takeFailure(std::exception_ptr failure, bool inLoop)
{
    if (isUnavailableFailure(failure)) {
        _state.unavailable = true;
        if (inLoop)
            _state.error.clear();
    } else {
        _state.error = errorMessage(failure);
    }
}

QCoro::Task<std::optional<ChecklistRunView>> ChecklistRunController::load(QString runId)
{
    if (_disposed)
        co_return std::nullopt;
    // A blank id keeps the selected run, which makes load() without an argument a reload.
    if (!runId.trimmed().isEmpty())
        _state.runId = runId.trimmed();
    if (_state.runId.isEmpty())
        co_return std::nullopt;
    // Also clears running and liveItem, which the resets below do not touch.
    cancelActiveRun();
    // Two quick loads take the tokens 1 and 2. When the answer to the first arrives,
    // _loadGeneration is 2 and that coroutine returns without writing.
    const int token = ++_loadGeneration;
    // Makes a pending selectRun drop its answer, which would otherwise replace the view of the run
    // loaded here.
    ++_selectionGeneration;
    _state.view.reset();
    _state.currentRun.reset();
    _state.history.clear();
    _state.historyRunId.clear();
    _state.error.clear();
    _state.unavailable = false;
    _state.deleted = false;
    _state.hasStarted = false;
    _state.busy = false;
    _state.loading = true;
    notifyIfChanged();

    QPointer<ChecklistRunController> self(this);
    std::optional<ChecklistRunView> result;
    try {
        QCoro::Task<ChecklistRunView> reading = ChecklistsApi::getChecklistRun(_api, _state.runId);
        ChecklistRunView answer = co_await std::move(reading);
        // self is tested first because the controller may have been destroyed during the wait, and
        // its members must not be read then. An overtaken load also leaves the loading flag alone,
        // as it belongs to the newer load.
        if (!self || self->_disposed || token != _loadGeneration)
            co_return std::nullopt;
        if (answer.isUnavailableAnswer()) {
            markUnavailable();
        } else {
            accept(answer, true, false);
            result = std::move(answer);
        }
    } catch (...) {
        if (!self || self->_disposed || token != _loadGeneration)
            co_return std::nullopt;
        if (isUnavailableFailure(std::current_exception()))
            markUnavailable();
        else
            _state.error = errorMessage(std::current_exception());
    }
    _state.loading = false;
    notifyIfChanged();
    co_return result;
}

QCoro::Task<> ChecklistRunController::selectRun(QString runId)
{
    if (_disposed)
        co_return;
    runId = runId.trimmed();
    // Choosing the current run is turned into the empty id, so historyRunId stays empty and
    // isHistory() stays false.
    if (_state.currentRun && runId == _state.currentRun->id)
        runId.clear();
    cancelActiveRun();
    _state.historyRunId = runId;
    _state.error.clear();
    // Advanced even when returning to the current run, so that an earlier run still being read
    // cannot take over the view afterwards.
    const int token = ++_selectionGeneration;
    if (runId.isEmpty()) {
        // The copy kept in currentRun is shown again without asking the server.
        if (_state.currentRun)
            _state.view = _state.currentRun;
        _state.busy = false;
        notifyIfChanged();
        co_return;
    }
    _state.busy = true;
    notifyIfChanged();
    QPointer<ChecklistRunController> self(this);
    try {
        QCoro::Task<ChecklistRunView> reading = ChecklistsApi::getChecklistRun(_api, runId);
        const ChecklistRunView answer = co_await std::move(reading);
        if (!self || self->_disposed || token != _selectionGeneration)
            co_return;
        // An earlier run goes in with asCurrent false, leaving the current run and its history in
        // place.
        if (answer.isUnavailableAnswer())
            _state.unavailable = true;
        else
            accept(answer, false, false);
    } catch (...) {
        if (!self || self->_disposed || token != _selectionGeneration)
            co_return;
        takeFailure(std::current_exception());
    }
    _state.busy = false;
    notifyIfChanged();
}

// Keeps hasStarted and the current run, so start() can take the research up again.
void ChecklistRunController::pause()
{
    if (_disposed)
        return;
    cancelActiveRun();
    notifyIfChanged();
}

QCoro::Task<std::optional<ChecklistRunView>> ChecklistRunController::retry(qint64 ordinal)
{
    return mutate(
        [ordinal](OrvexApi &api, QString runId) {
            return ChecklistsApi::retryChecklistItem(api, std::move(runId), ordinal);
        },
        Mutation::retry);
}

QCoro::Task<std::optional<ChecklistRunView>> ChecklistRunController::verify(qint64 ordinal)
{
    return mutate(
        [ordinal](OrvexApi &api, QString runId) {
            return ChecklistsApi::verifyChecklistItem(api, std::move(runId), ordinal);
        },
        Mutation::plain);
}

QCoro::Task<std::optional<ChecklistRunView>> ChecklistRunController::overrideVerdict(
    qint64 ordinal, QString verdict)
{
    return mutate(
        [ordinal, verdict](OrvexApi &api, QString runId) {
            return ChecklistsApi::overrideChecklistItem(api, std::move(runId), ordinal, verdict);
        },
        Mutation::plain);
}

QCoro::Task<std::optional<ChecklistRunView>> ChecklistRunController::rerun()
{
    return mutate(
        [](OrvexApi &api, QString runId) {
            return ChecklistsApi::rerunChecklist(api, std::move(runId));
        },
        Mutation::rerun);
}

// Common path of retry, verify, overrideVerdict and rerun: the action receives the current run's
// id, and its answer becomes the new current run. The result is none when the guard refuses, the
// request fails or the run is unavailable.
QCoro::Task<std::optional<ChecklistRunView>> ChecklistRunController::mutate(
    Action action, Mutation kind)
{
    // The loop and a change exclude each other: this refuses while running, and start() refuses
    // while busy.
    if (_disposed || _state.busy || _state.running || isHistory() || _state.unavailable
        || !_state.currentRun)
        co_return std::nullopt;
    _state.busy = true;
    _state.error.clear();
    notifyIfChanged();
    QPointer<ChecklistRunController> self(this);
    std::optional<ChecklistRunView> result;
    try {
        QCoro::Task<ChecklistRunView> sending = action(_api, _state.currentRun->id);
        ChecklistRunView answer = co_await std::move(sending);
        if (!self || self->_disposed)
            co_return std::nullopt;
        if (answer.isUnavailableAnswer()) {
            _state.unavailable = true;
        } else {
            accept(answer, true, false);
            // The answer to a rerun is a run on which the loop has not been started yet.
            if (kind == Mutation::rerun)
                _state.hasStarted = false;
            result = std::move(answer);
        }
    } catch (...) {
        if (!self || self->_disposed)
            co_return std::nullopt;
        takeFailure(std::current_exception());
    }
    // Must be cleared before start() below, which returns at once while busy is set.
    _state.busy = false;
    notifyIfChanged();
    if (kind == Mutation::retry && result && _state.active
        && std::any_of(result->items.begin(), result->items.end(),
            [](const ChecklistItem &item) { return item.status == u"pending"; })) {
        QCoro::Task<> loop = start();
        // The caller gets its result only after the loop has ended, and that result is the answer
        // to the retry itself, not the state the loop leaves behind.
        co_await std::move(loop);
    }
    co_return result;
}

QCoro::Task<bool> ChecklistRunController::deleteRun()
{
    if (_disposed || _state.busy || _state.running || isHistory() || _state.unavailable)
        co_return false;
    // Falls back to the selected id, so a run whose loading failed with an ordinary error can
    // still be deleted.
    const QString id = _state.currentRun ? _state.currentRun->id : _state.runId;
    if (id.isEmpty())
        co_return false;
    _state.busy = true;
    _state.error.clear();
    notifyIfChanged();
    QPointer<ChecklistRunController> self(this);
    try {
        QCoro::Task<> sending = ChecklistsApi::deleteChecklistRun(_api, id);
        co_await std::move(sending);
    } catch (...) {
        if (!self || self->_disposed)
            co_return false;
        // The view, current run and history stay as they were, because they are cleared only after
        // the server has confirmed the deletion.
        takeFailure(std::current_exception());
        _state.busy = false;
        notifyIfChanged();
        co_return false;
    }
    if (!self || self->_disposed)
        co_return false;
    _state.deleted = true;
    _state.view.reset();
    _state.currentRun.reset();
    _state.history.clear();
    _state.historyRunId.clear();
    _state.busy = false;
    notifyIfChanged();
    co_return true;
}

void ChecklistRunController::setActive(bool active)
{
    if (_disposed || active == _state.active)
        return;
    _state.active = active;
    // Becoming active again leaves a paused run paused: the user resumes it.
    if (!active)
        cancelActiveRun();
    notifyIfChanged();
}

void ChecklistRunController::dispose()
{
    // Lets the destructor call this again after an explicit dispose. The flag is set before the
    // cancel, so coroutines released by it find the controller disposed and write nothing.
    if (std::exchange(_disposed, true))
        return;
    cancelActiveRun();
}

} // namespace orvex

#include "moc_checklist_run_controller.cpp"
