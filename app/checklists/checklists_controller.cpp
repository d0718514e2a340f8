/*
 * Keeps the checklist data and the run selection for a page and announces changes through
 * changed(). A load fetches templates, lists and runs in parallel and applies them together, with
 * a generation number that discards the outcome of a superseded load. Selecting a run creates a
 * child controller whose changes are folded back into the run summaries. Handlers for saved and
 * deleted entries edit the local lists directly, without a new load. After dispose, state-changing
 * calls return early and late coroutine results no longer touch the state.
 */
#include "app/checklists/checklists_controller.h"

#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/checklists_api.h"
#include "app/core/api_failure.h"
#include "base/task_runner.h"

#include <QTimer>

namespace orvex {

namespace {

// Separates a 404, which loadAll turns into the unavailable state, from failures that are shown as
// an error.
bool isNotFound(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        return apiFailure.status() == 404;
    } catch (...) {
        return false;
    }
}

QString loadFailureText(std::exception_ptr failure)
{
    // Falls back to a fixed sentence when the failure carries no message or a blank one, so a
    // reported error has text.
    const std::optional<QString> message = apiFailureMessage(failure);
    return message && !message->trimmed().isEmpty() ? *message
                                                    : QStringLiteral("Checklists could not load.");
}

} // namespace

ChecklistsController::ChecklistsController(OrvexApi &api, Clock &clock, QObject *parent)
    : QObject(parent), _api(api), _clock(clock)
{
}

ChecklistsController::~ChecklistsController()
{
    // Runs while the members are still alive, so the selected run's controller is torn down before
    // QObject deletes the remaining children.
    dispose();
}

void ChecklistsController::notifySafely()
{
    if (!_disposed)
        Q_EMIT changed();
}

void ChecklistsController::load(bool quiet)
{
    if (_disposed)
        return;
    // Makes older loads stale: if load 1 is still waiting when load 2 starts, its token 1 no
    // longer equals generation 2 and its answers are dropped.
    const int token = ++_loadGeneration;
    _loading = true;
    // quiet takes effect once something has loaded; a quiet first load still clears the old error
    // and shows a new one.
    if (!(quiet && _loaded))
        _error.clear();
    notifySafely();
    spawn(this, loadAll(token, quiet), ignoreFailure);
}

QCoro::Task<> ChecklistsController::loadAll(int token, bool quiet)
{
    // This object can be deleted during the awaits, so the pointer is tested before members are
    // used again.
    QPointer<ChecklistsController> self(this);
    QCoro::Task<QList<ChecklistTemplate>> templates = ChecklistsApi::getChecklistTemplates(_api);
    QCoro::Task<QList<ChecklistList>> lists = ChecklistsApi::getChecklistLists(_api);
    QCoro::Task<QList<ChecklistRunSummary>> runs = ChecklistsApi::getChecklistRuns(_api);
    std::exception_ptr failure;
    QList<ChecklistTemplate> gotTemplates;
    QList<ChecklistList> gotLists;
    QList<ChecklistRunSummary> gotRuns;
    // All three are in flight at once; each is awaited so none is left running unobserved.
    try {
        gotTemplates = co_await std::move(templates);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        gotLists = co_await std::move(lists);
    } catch (...) {
        // The first failure in await order wins, not the first in time: with a 500 from templates
        // and a 404 from lists, the load counts as a plain failure.
        failure = failure ? failure : std::current_exception();
    }
    try {
        gotRuns = co_await std::move(runs);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    if (!self || _disposed || token != _loadGeneration)
        co_return;
    // The three lists are replaced together or not at all, so a partial failure leaves the
    // previous data in place.
    if (!failure) {
        _templates = gotTemplates;
        _lists = gotLists;
        _runs = gotRuns;
        _unavailable = false;
        _loaded = true;
        _loading = false;
        _error.clear();
    } else if (isNotFound(failure)) {
        // Unavailable is a settled state: it counts as loaded, carries no error, and drops the
        // pending start request and the selected run.
        _unavailable = true;
        _loaded = true;
        _loading = false;
        _error.clear();
        _startRequested = false;
        _startSymbol.reset();
        disposeSelectedRun();
    } else {
        // _loaded stays as it was, so after a failed first load openStart() tries again, and after
        // a failed quiet reload the old data remains without a new error.
        _unavailable = false;
        _loading = false;
        if (!(quiet && _loaded))
            _error = loadFailureText(failure);
    }
    notifySafely();
    // A listener of changed() may have disposed or deleted this object, so both are tested again
    // before the second signal.
    if (self && !_disposed)
        Q_EMIT loadFinished(
            failure && !_unavailable ? std::optional(loadFailureText(failure)) : std::nullopt);
}

void ChecklistsController::refresh(std::optional<bool> quiet)
{
    // Without an argument the load is quiet exactly when something has already been loaded.
    load(quiet.value_or(_loaded));
}

void ChecklistsController::setActive(bool active)
{
    if (_disposed)
        return;
    // The selected run is told even when the value is unchanged, but the reload happens just on
    // the step from inactive to active.
    const bool was = std::exchange(_active, active);
    if (_selectedRun)
        _selectedRun->setActive(active);
    if (active && !was)
        load(_loaded);
    if (active != was)
        notifySafely();
}

void ChecklistsController::openStart(const std::optional<QString> &symbol)
{
    if (_disposed)
        return;
    QString normalized = symbol.value_or(QString()).trimmed();
    // One leading $ is dropped: " $abc " ends as ABC, and a lone $ leaves no symbol.
    if (normalized.startsWith(u'$'))
        normalized.remove(0, 1);
    normalized = normalized.toUpper();
    _startSymbol = normalized.isEmpty() ? std::nullopt : std::optional(normalized);
    _startRequested = true;
    // Rises with each request, so asking twice for the same symbol can still be told apart as two
    // requests.
    ++_startRequestSerial;
    if (!_loaded && !_loading)
        load();
    notifySafely();
}

void ChecklistsController::closeStart()
{
    // Stays silent when nothing is pending, which spares listeners a needless redraw.
    if (_disposed || (!_startRequested && !_startSymbol))
        return;
    _startRequested = false;
    _startSymbol.reset();
    notifySafely();
}

void ChecklistsController::openRun(const QString &runId)
{
    spawn(this, selectRun(runId), ignoreFailure);
}

QCoro::Task<std::optional<ChecklistRunView>> ChecklistsController::selectRun(
    QString runId, std::optional<ChecklistRunView> initialRun)
{
    if (_disposed)
        co_return std::nullopt;
    runId = runId.trimmed();
    if (runId.isEmpty()) {
        clearSelectedRun();
        co_return std::nullopt;
    }
    // Reselecting the current run reloads it on its existing controller. With an initial run the
    // controller is rebuilt instead, so that it starts from the given data.
    if (_selectedRun && runId == _selectedRunId && !initialRun) {
        QCoro::Task<std::optional<ChecklistRunView>> reloading = _selectedRun->load();
        co_return co_await std::move(reloading);
    }
    disposeSelectedRun();
    auto *controller = new ChecklistRunController(_api, _clock, runId, initialRun, _active, this);
    connect(controller, &ChecklistRunController::changed, this,
        &ChecklistsController::onSelectedRunChanged);
    _selectedRun = controller;
    _selectedRunId = runId;
    if (initialRun) {
        upsertRunSummary(*initialRun);
        notifySafely();
        co_return initialRun;
    }
    notifySafely();
    QPointer<ChecklistsController> self(this);
    QPointer<ChecklistRunController> selected(controller);
    QCoro::Task<std::optional<ChecklistRunView>> loading = controller->load();
    std::optional<ChecklistRunView> result = co_await std::move(loading);
    // The selection may have moved on while the run was loading. The awaiting caller still gets
    // the result, but it no longer changes the state here.
    if (!self || _disposed || !selected || _selectedRun != selected)
        co_return result;
    if (selected->unavailable()) {
        _unavailable = true;
        _loaded = true;
    } else if (result) {
        upsertRunSummary(*result);
    }
    notifySafely();
    co_return result;
}

void ChecklistsController::clearSelectedRun()
{
    if (_disposed)
        return;
    disposeSelectedRun();
    notifySafely();
}

QCoro::Task<std::optional<ChecklistRunView>> ChecklistsController::handleRunStarted(
    ChecklistRunView run)
{
    if (_disposed)
        co_return std::nullopt;
    // Cleared first, so listeners notified by selectRun no longer see a pending start.
    _startRequested = false;
    _startSymbol.reset();
    QCoro::Task<std::optional<ChecklistRunView>> selecting = selectRun(run.id, run);
    co_return co_await std::move(selecting);
}

void ChecklistsController::handleRunDeleted(const QString &runId)
{
    if (_disposed)
        return;
    const QString id = runId.trimmed();
    _runs.removeIf([&id](const ChecklistRunSummary &summary) { return summary.id == id; });
    // The controller's own flag counts as well, so a run it knows to be deleted is dropped even
    // when the passed id differs from the selected one.
    if (id == _selectedRunId || (_selectedRun && _selectedRun->deleted()))
        disposeSelectedRun();
    notifySafely();
}

void ChecklistsController::setLists(const QList<ChecklistList> &lists)
{
    if (_disposed)
        return;
    _lists = lists;
    notifySafely();
}

void ChecklistsController::handleListSaved(const ChecklistList &list)
{
    if (_disposed)
        return;
    // Serves new and edited lists alike: an entry with the same id is removed and the saved one
    // goes to the front.
    _lists.removeIf([&list](const ChecklistList &entry) { return entry.id == list.id; });
    _lists.prepend(list);
    notifySafely();
}

void ChecklistsController::handleListDeleted(const QString &listId)
{
    if (_disposed)
        return;
    _lists.removeIf([&listId](const ChecklistList &entry) { return entry.id == listId; });
    notifySafely();
}

void ChecklistsController::onSelectedRunChanged()
{
    ChecklistRunController *run = _selectedRun;
    // sender() is set only while a signal is being delivered, so the slot ignores direct calls as
    // well as controllers that are no longer selected.
    if (_disposed || !run || sender() != run)
        return;
    if (run->unavailable()) {
        _unavailable = true;
        _loaded = true;
    } else if (run->deleted()) {
        // handleRunDeleted notifies by itself, hence the return before the common notification.
        handleRunDeleted(_selectedRunId);
        return;
    } else {
        // The current run is preferred over the viewed one. Its id becomes the selected id, so a
        // controller that moves on to another run takes the selection with it.
        const std::optional<ChecklistRunView> &shown
            = run->currentRun() ? run->currentRun() : run->view();
        if (shown && !shown->id.isEmpty()) {
            _selectedRunId = shown->id;
            upsertRunSummary(*shown);
        }
    }
    notifySafely();
}

void ChecklistsController::upsertRunSummary(const ChecklistRunView &run)
{
    if (run.id.isEmpty())
        return;
    ChecklistRunSummary summary;
    summary.id = run.id;
    summary.listId = run.listId;
    summary.title = run.title;
    summary.symbol = run.symbol;
    summary.status = run.status;
    summary.startedAt = run.startedAt;
    summary.completedAt = run.completedAt;
    summary.createdAt = run.createdAt;
    summary.answered = run.counts.answered;
    summary.total = run.counts.total;
    summary.latest = true;
    for (ChecklistRunSummary &existing : _runs) {
        if (existing.id == run.id) {
            // The source template id is not filled in from the view, so it is carried over from
            // the old entry; without this an update would erase it.
            summary.sourceTemplateId = existing.sourceTemplateId;
            existing = summary;
            return;
        }
    }
    _runs.prepend(summary);
}

void ChecklistsController::disposeSelectedRun(bool immediate)
{
    // The selection is emptied first, so code reached during the teardown sees no selected run.
    // Signals are cut before setActive and dispose, so changes they cause do not come back here.
    QPointer<ChecklistRunController> old = std::exchange(_selectedRun, nullptr);
    _selectedRunId.clear();
    if (!old)
        return;
    disconnect(old, nullptr, this, nullptr);
    old->setActive(false);
    old->dispose();
    // A pane still showing it during this turn of the event loop must not meet a freed object.
    if (immediate)
        delete old.data();
    else
        old->deleteLater();
}

void ChecklistsController::dispose()
{
    // A second call does nothing, which matters because the destructor calls this too.
    if (std::exchange(_disposed, true))
        return;
    ++_loadGeneration;
    disposeSelectedRun(true);
}

} // namespace orvex

#include "moc_checklists_controller.cpp"
