/*
 * Loads a run's calls page by page and announces each change of state through one signal. Both
 * load methods end in loadPage, which marks the state as loading, awaits the fetch and then stores
 * the page or an error. A generation number ties each request to the state it began in: raising it
 * makes any answer still under way stale. The run has to be set before loading, since loadPage
 * does nothing without a valid id.
 */
#include "app/research/inspect/orvex_research_call_ledger_controller.h"

#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_validation.h"

#include <QPointer>

namespace orvex {

namespace {

const QString kLoadFailed = QStringLiteral("Model call details could not be loaded.");

// Holds the client for as long as the request runs, whatever happens to the controller.
QCoro::Task<OrvexResearchCallPage> readCallPage(std::shared_ptr<OrvexResearchApi> research,
    QString runId, std::optional<QString> cursor, int limit)
{
    // Awaiting here, instead of returning the inner task, keeps the shared pointer in this
    // coroutine's frame until the answer arrives.
    co_return co_await research->listCalls(std::move(runId), std::move(cursor), limit);
}

} // namespace

OrvexResearchCallLedgerController::OrvexResearchCallLedgerController(
    PageFetch fetch, QObject *parent)
    : QObject(parent), _fetch(std::move(fetch))
{
}

std::unique_ptr<OrvexResearchCallLedgerController> OrvexResearchCallLedgerController::fromApi(
    std::shared_ptr<OrvexResearchApi> research, QObject *parent)
{
    // The lambda is not a coroutine itself. It passes its captured pointer on by value, so a
    // running request doesn't depend on the lambda still existing.
    return std::make_unique<OrvexResearchCallLedgerController>(
        [research](QString runId, std::optional<QString> cursor, int limit) {
            return readCallPage(research, std::move(runId), std::move(cursor), limit);
        },
        parent);
}

void OrvexResearchCallLedgerController::setRun(const std::optional<QString> &runId)
{
    if (runId == _runId)
        return;
    _runId = runId;
    reset();
}

void OrvexResearchCallLedgerController::reset()
{
    ++_generation;
    clearLoaded();
    _status = OrvexResearchLedgerStatus::idle;
    _error.reset();
    notify();
}

QCoro::Task<> OrvexResearchCallLedgerController::loadFirst()
{
    // May be called while a page is loading; the earlier answer then no longer matches and is
    // dropped.
    ++_generation;
    clearLoaded();
    co_await loadPage(std::nullopt);
}

QCoro::Task<> OrvexResearchCallLedgerController::loadMore()
{
    // The loading check keeps one cursor from being fetched twice at the same time.
    if (_status == OrvexResearchLedgerStatus::loading || !hasMore() || _pagesLoaded >= kPageLimit)
        co_return;
    co_await loadPage(_nextCursor);
}

void OrvexResearchCallLedgerController::cancel()
{
    if (_status != OrvexResearchLedgerStatus::loading)
        return;
    // Loaded calls and the cursor stay as they are, so a later loadMore asks for the abandoned
    // page again.
    ++_generation;
    _status
        = _pagesLoaded == 0 ? OrvexResearchLedgerStatus::idle : OrvexResearchLedgerStatus::loaded;
    notify();
}

void OrvexResearchCallLedgerController::dispose()
{
    _disposed = true;
}

QCoro::Task<> OrvexResearchCallLedgerController::loadPage(std::optional<QString> cursor)
{
    if (!_runId || !isValidOrvexResearchUuid(*_runId))
        co_return;
    const int generation = _generation;
    const QString runId = *_runId;
    _status = OrvexResearchLedgerStatus::loading;
    _error.reset();
    notify();
    // The controller can be destroyed during the await, so current() tests this pointer before it
    // reads a member.
    QPointer<OrvexResearchCallLedgerController> self(this);
    const auto current = [&] {
        return self && !self->_disposed && self->_generation == generation && self->_runId == runId;
    };
    try {
        QCoro::Task<OrvexResearchCallPage> request = _fetch(runId, std::move(cursor), kPageSize);
        const OrvexResearchCallPage page = co_await std::move(request);
        if (!current())
            co_return;
        for (const OrvexResearchCallRecord &call : page.calls) {
            // Pages may overlap: two pages of 50 that share one call leave 99 entries.
            if (!_callIds.contains(call.id)) {
                _callIds.insert(call.id);
                _calls.append(call);
            }
        }
        _nextCursor = page.nextCursor;
        ++_pagesLoaded;
        _status = OrvexResearchLedgerStatus::loaded;
    } catch (...) {
        if (!current())
            co_return;
        // Calls, cursor and page count are left alone, so a retry continues at the page that
        // failed.
        _status = OrvexResearchLedgerStatus::failed;
        _error = kLoadFailed;
    }
    notify();
}

void OrvexResearchCallLedgerController::clearLoaded()
{
    _calls.clear();
    _callIds.clear();
    _nextCursor.reset();
    _pagesLoaded = 0;
}

void OrvexResearchCallLedgerController::notify()
{
    if (!_disposed)
        emit changed();
}

} // namespace orvex

#include "moc_orvex_research_call_ledger_controller.cpp"
