/*
 * Keeps the list of saved runs and its selection in step with the server, the account and the run
 * controller. Each read notes the load and account generations before it waits, and its answer is
 * applied only if both still match afterwards, so late answers cannot overwrite newer state. State
 * is changed first and announced through notify, and failed reads end in settleFailure. Signals
 * from the account source lead to a full reset, and those from the run controller update a single
 * row.
 */
#include "app/research/history/orvex_research_history_controller.h"

#include "app/core/api_failure.h"
#include "app/core/orvex_api.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_read_problem.h"
#include "app/research/orvex_research_validation.h"

namespace orvex {

OrvexResearchHistoryController::OrvexResearchHistoryController(
    std::shared_ptr<OrvexResearchApi> research, OrvexResearchController &runController,
    OrvexApi &accountSource, std::function<QString()> fingerprint, QObject *parent)
    : QObject(parent),
      _research(std::move(research)),
      _runController(&runController),
      _account(std::move(fingerprint))
{
    _accountWatch = connect(&accountSource, &OrvexApi::changed, this,
        &OrvexResearchHistoryController::accountSourceChanged);
    _runWatch = connect(&runController, &OrvexResearchController::changed, this,
        &OrvexResearchHistoryController::runControllerChanged);
}

OrvexResearchHistoryController::~OrvexResearchHistoryController()
{
    dispose();
}

std::unique_ptr<OrvexResearchHistoryController> OrvexResearchHistoryController::fromApi(
    OrvexApi &api, OrvexResearchController &runController, QObject *parent)
{
    // The callback may outlive the api object, so it holds a guarded pointer and gives an empty
    // fingerprint once the object is gone.
    const QPointer<OrvexApi> source(&api);
    return std::make_unique<OrvexResearchHistoryController>(
        runController.research(), runController, api,
        [source] { return source ? orvexResearchAccountFingerprint(*source) : QString(); }, parent);
}

// Empty also when a run is selected but is not among the loaded rows, for example after a filter
// has left it out.
std::optional<OrvexResearchRunSummary> OrvexResearchHistoryController::selectedRunSummary() const
{
    if (!_selectedRunId)
        return std::nullopt;
    for (const OrvexResearchRunSummary &run : _state.runs) {
        if (run.id == *_selectedRunId)
            return run;
    }
    return std::nullopt;
}

// A new initial load makes older reads stale through the load number; an account change raises
// both numbers.
bool OrvexResearchHistoryController::holds(const Tokens &started) const
{
    return !_disposed && started.load == _loadGeneration && started.account == _accountGeneration;
}

void OrvexResearchHistoryController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

void OrvexResearchHistoryController::accountSourceChanged()
{
    // The source also signals changes that leave the account the same, so only a moved fingerprint
    // clears the history.
    if (!_disposed && _account.moved())
        clearForAccountChange();
}

void OrvexResearchHistoryController::runControllerChanged()
{
    if (_disposed || !_runController || !_runController->observation())
        return;
    syncFromRunView(_runController->observation()->run());
}

QCoro::Task<OrvexResearchRunHistoryPage> OrvexResearchHistoryController::readPage(
    std::optional<QString> cursor)
{
    OrvexResearchRunListQuery query;
    query.cursor = std::move(cursor);
    query.symbol = _filters.symbol.value_or(QString());
    // The wire text takes precedence over the enum value; with neither set the query carries no
    // status filter.
    if (_filters.statusWire)
        query.status = *_filters.statusWire;
    else if (_filters.status)
        query.status = QString::fromLatin1(research::wireName(*_filters.status));
    query.limit = kPageSize;
    // A local share keeps the client alive while the request runs, even if this controller is
    // destroyed meanwhile.
    const std::shared_ptr<OrvexResearchApi> research = _research;
    co_return co_await research->listRuns(std::move(query));
}

void OrvexResearchHistoryController::settleFailure(
    const Tokens &started, std::exception_ptr failure, bool &busy, std::optional<QString> *shown)
{
    // A stale failure must leave the busy flag alone, because it may by now belong to a newer
    // load.
    if (!holds(started))
        return;
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const OrvexResearchApiException &apiFailure) {
        if (apiFailure.isAccountChanged()) {
            // The reset already ends the busy states and notifies, so nothing more is done here.
            clearForAccountChange();
            return;
        }
        text = apiFailure.message();
    } catch (const SessionExpired &) {
        text = QStringLiteral("Your session expired. Sign in again to view saved research.");
    } catch (const ApiFailure &apiFailure) {
        text = apiFailure.message();
    } catch (...) {
        text = QStringLiteral("Saved research could not be loaded.");
    }
    busy = false;
    if (shown)
        *shown = text;
    notify();
}

QCoro::Task<> OrvexResearchHistoryController::loadInitial(bool autoSelectFirst)
{
    if (_disposed)
        co_return;
    // Makes reads already under way stale. They will no longer clear their own flags, which is why
    // the refresh and load-more flags are reset here.
    ++_loadGeneration;
    const Tokens started = tokens();
    _isLoading = true;
    _isRefreshing = _isLoadingMore = false;
    _error.reset();
    _loadMoreError.reset();
    notify();
    const QPointer<OrvexResearchHistoryController> self(this);
    std::exception_ptr failure;
    try {
        const OrvexResearchRunHistoryPage page = co_await readPage(std::nullopt);
        // The pointer is tested before holds, which reads members and must not run on a destroyed
        // controller. The same order is kept after every page read.
        if (!self || !holds(started))
            co_return;
        // Appending to an empty state replaces the list, which until now still showed the earlier
        // rows.
        _state = appendOlderOrvexResearchRuns({}, page);
        _hasLoaded = true;
        _isLoading = false;
        _error.reset();
        if (autoSelectFirst && !_selectedRunId && !_state.runs.isEmpty()
            && isValidOrvexResearchUuid(_state.runs.first().id.trimmed())) {
            // No notify is needed before this, because selectRun announces the change itself once
            // it has accepted the id, and the id was checked above.
            co_await selectRun(_state.runs.first().id);
            co_return;
        }
        notify();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        settleFailure(started, failure, _isLoading, &_error);
}

// Does not raise the load generation, so it can overlap with a refresh. The page is added to the
// state as it is on arrival, including rows a refresh has merged in meanwhile.
QCoro::Task<> OrvexResearchHistoryController::loadMore()
{
    if (_disposed || !hasMore() || _isLoading || _isLoadingMore)
        co_return;
    const Tokens started = tokens();
    _isLoadingMore = true;
    _loadMoreError.reset();
    notify();
    const QPointer<OrvexResearchHistoryController> self(this);
    std::exception_ptr failure;
    try {
        const OrvexResearchRunHistoryPage page = co_await readPage(_state.nextCursor);
        if (!self || !holds(started))
            co_return;
        _state = appendOlderOrvexResearchRuns(_state, page);
        _isLoadingMore = false;
        _loadMoreError.reset();
        notify();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        settleFailure(started, failure, _isLoadingMore, &_loadMoreError);
}

// Reads the first page again and merges it, keeping the older pages already loaded. It gives way
// to an initial load, which fetches the same page.
QCoro::Task<int> OrvexResearchHistoryController::refreshNewest()
{
    if (_disposed || _isLoading || _isRefreshing)
        co_return 0;
    const Tokens started = tokens();
    _isRefreshing = true;
    notify();
    const QPointer<OrvexResearchHistoryController> self(this);
    std::exception_ptr failure;
    try {
        const OrvexResearchRunHistoryPage page = co_await readPage(std::nullopt);
        if (!self || !holds(started))
            co_return 0;
        const OrvexResearchMergedHistory merged = mergeNewestOrvexResearchRuns(_state, page);
        _state = merged.state;
        _hasLoaded = true;
        _isRefreshing = false;
        _error.reset();
        notify();
        co_return merged.added;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed refresh keeps the list and says nothing.
    if (self)
        settleFailure(started, failure, _isRefreshing, nullptr);
    co_return 0;
}

QCoro::Task<> OrvexResearchHistoryController::replaceFilters(
    OrvexResearchHistoryFilters filters, std::optional<QString> notice)
{
    if (_disposed)
        co_return;
    _filters = std::move(filters);
    _filterNotice = std::move(notice);
    // Rows of the old filter are dropped before the read, so they are not shown under the new one.
    // The selected run and the compare pick are kept.
    _state = {};
    co_await loadInitial();
}

QCoro::Task<> OrvexResearchHistoryController::applyFilters(
    QVariant statusChoice, QVariant tickerInput)
{
    OrvexResearchParsedHistoryQuery parsed
        = parseOrvexResearchHistoryQuery(statusChoice, tickerInput);
    // Not a coroutine itself: the input is parsed at once and the task of replaceFilters is handed
    // to the caller.
    return replaceFilters(std::move(parsed.filters), std::move(parsed.notice));
}

QCoro::Task<> OrvexResearchHistoryController::clearFilters()
{
    return replaceFilters({}, std::nullopt);
}

QCoro::Task<> OrvexResearchHistoryController::selectRun(QString runId)
{
    if (_disposed)
        co_return;
    const QString id = runId.trimmed();
    if (id.isEmpty()) {
        _selectedRunId.reset();
        if (_runController)
            _runController->clearSelection();
        notify();
        co_return;
    }
    // A malformed id from the server or a link cannot be followed: the row stays unselectable.
    if (!isValidOrvexResearchUuid(id))
        co_return;
    // The selection is stored and announced before the wait, so the row is marked at once and not
    // only when the run has been read.
    _selectedRunId = id;
    notify();
    if (const QPointer<OrvexResearchController> runController = _runController)
        co_await runController->selectRun(id);
}

void OrvexResearchHistoryController::toggleCompareRun(const QString &runId)
{
    const QString id = runId.trimmed();
    if (_disposed || !isValidOrvexResearchUuid(id))
        return;
    // removeOne does the unpicking and reports whether the id was there. With A and B picked, C
    // drops A and leaves B, C.
    if (!_comparePick.removeOne(id)) {
        if (_comparePick.size() >= 2)
            _comparePick.removeFirst();
        _comparePick.append(id);
    }
    notify();
}

void OrvexResearchHistoryController::clearCompareSelection()
{
    if (_disposed || _comparePick.isEmpty())
        return;
    _comparePick.clear();
    notify();
}

// Updates the row of a run already in the list; a run that is not listed is not added.
void OrvexResearchHistoryController::syncFromRunView(const OrvexResearchRunView &run)
{
    if (_disposed)
        return;
    for (OrvexResearchRunSummary &row : _state.runs) {
        if (row.id != run.id)
            continue;
        OrvexResearchRunSummary fresh = orvexResearchSummaryFromRunView(run);
        // Equal summaries end here without a signal, so repeated run updates that change nothing
        // visible do not redraw the list.
        if (sameOrvexResearchSummary(row, fresh))
            return;
        row = std::move(fresh);
        notify();
        // Leaves the loop right after notifying, since a listener may have changed the list being
        // walked.
        return;
    }
}

void OrvexResearchHistoryController::clearForAccountChange()
{
    if (_disposed)
        return;
    // Both numbers rise, so reads begun for the former account are dropped. Those reads then leave
    // their flags alone, so the flags are cleared below.
    ++_accountGeneration;
    ++_loadGeneration;
    _state = {};
    _filters = {};
    _filterNotice.reset();
    _selectedRunId.reset();
    _comparePick.clear();
    _hasLoaded = _isLoading = _isRefreshing = _isLoadingMore = false;
    _error.reset();
    _loadMoreError.reset();
    if (_runController)
        _runController->clearForAccountChange();
    notify();
}

// May be called repeatedly, and the destructor calls it too. From here on notify is silent,
// pending answers are dropped and the operations return without effect.
void OrvexResearchHistoryController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    ++_loadGeneration;
    disconnect(_accountWatch);
    disconnect(_runWatch);
}

} // namespace orvex

#include "moc_orvex_research_history_controller.cpp"
