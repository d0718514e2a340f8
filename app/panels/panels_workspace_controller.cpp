/*
 * Reads the panels state and merges it into the copy the controller holds. load does the first
 * read and later turns into a forced refresh; refresh joins or follows a read in flight. A
 * returned state passes through adopt, which refuses older revisions and reconciles the tab
 * selection, the undo target and the pending ask ids. The controller may be deleted or the account
 * changed during a request, so the coroutines check self and then sameAccount before they use an
 * answer.
 */
#include "app/panels/panels_workspace_controller.h"

#include "app/core/orvex_api.h"
#include "app/panels/panels_api.h"

namespace orvex {

PanelsWorkspaceController::PanelsWorkspaceController(OrvexApi &api, QObject *parent)
    : QObject(parent), _api(&api), _panelsApi(api)
{
    // The first selection save waits for its predecessor, so the chain must begin with one that
    // has ended.
    _selectionSaves.setDone();
}

PanelsWorkspaceController::~PanelsWorkspaceController()
{
    dispose();
}

void PanelsWorkspaceController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

// Compares the user object itself, not its contents: callers take the pointer before a request,
// and an answer is dropped when another object has replaced it.
bool PanelsWorkspaceController::sameAccount(
    const std::shared_ptr<const boost::json::object> &user) const
{
    return !_disposed && _api && _api->user() == user && _api->canUsePanels();
}

std::optional<QString> PanelsWorkspaceController::activeTabId() const
{
    if (!_state)
        return std::nullopt;
    if (_selectedTabId && _state->tabById(*_selectedTabId))
        return _selectedTabId;
    const PanelTabRef server = _state->activeTab();
    return server ? std::optional(server->id()) : std::nullopt;
}

PanelTabRef PanelsWorkspaceController::activeTab() const
{
    // An id comes back only while a state is held, so _state needs no check here.
    const std::optional<QString> id = activeTabId();
    return id ? _state->tabById(*id) : nullptr;
}

PanelsWorkspaceController::Adoption PanelsWorkspaceController::adopt(
    const PanelStateRef &next, bool fromCommand, quint64 epoch)
{
    // Holding revision 7, a state at 6 is refused and another at 7 is accepted.
    if (!next || next->revision() < _revision)
        return {};
    const PanelStateRef previous = _state;
    // Taken before _state and _selectedTabId change, for the comparison at the end.
    const std::optional<QString> previousActive = activeTabId();
    _revision = next->revision();

    // Unchanged content keeps the old pointer even when the revision moves on, so the pointer
    // comparison at the end tells whether the content changed.
    PanelStateRef shared = next->sharingStructureWith(previous);
    if (previous && shared->sameContentAs(*previous))
        shared = previous;

    const std::optional<QString> &serverActive = next->activeTabId();
    const bool serverActiveChanged = serverActive != _serverActiveTabId;
    _serverActiveTabId = serverActive;
    // A command that opened or switched to a tab moves the view there, unless the user chose
    // another tab after the command began.
    if (fromCommand && serverActiveChanged && epoch == _selectionEpoch && serverActive
        && shared->tabById(*serverActive))
        _selectedTabId = serverActive;
    if (_selectedTabId && !shared->tabById(*_selectedTabId))
        _selectedTabId.reset();
    if (_undoTarget && _undoTarget->revision < _revision)
        _undoTarget.reset();

    _state = shared;
    // Reads the new _state, so it must follow the assignment.
    const bool pruned = pruneAskIds();
    return {true, shared != previous || activeTabId() != previousActive || pruned};
}

bool PanelsWorkspaceController::pruneAskIds()
{
    if (!_state)
        return false;
    const auto gone = [this](const QString &id) {
        return std::none_of(_state->tabs().cbegin(), _state->tabs().cend(),
            [&id](const PanelTabRef &tab) { return tab->document().widgetById(id) != nullptr; });
    };
    return _pendingAskIds.removeIf(gone) > 0;
}

void PanelsWorkspaceController::acknowledgeAsk(const QString &id)
{
    if (_pendingAskIds.removeAll(id) > 0)
        notify();
}

QCoro::Task<> PanelsWorkspaceController::load()
{
    if (_disposed)
        co_return;
    if (_state) {
        QCoro::Task<bool> refreshing = refresh(true);
        co_await std::move(refreshing);
        co_return;
    }
    // A second caller joins the first load.
    if (_firstLoad) {
        const SharedResult<> joined = *_firstLoad;
        co_await joined;
        co_return;
    }
    const SharedResult<> loading = SharedResult<>::fromTask(firstLoad());
    // firstLoad may end before fromTask returns, having already cleared _firstLoad. Storing the
    // finished result then would make later calls join it instead of loading.
    if (!loading.isDone())
        _firstLoad = loading;
    co_await loading;
}

QCoro::Task<> PanelsWorkspaceController::firstLoad()
{
    QPointer<PanelsWorkspaceController> self(this);
    _loading = true;
    _loadError.reset();
    notify();
    const auto user = _api ? _api->user() : nullptr;
    const quint64 epoch = _selectionEpoch;
    std::optional<PanelStateRead> answer;
    std::exception_ptr failure;
    try {
        if (!_api)
            throw ApiFailure(kPanelsClosed);
        QCoro::Task<PanelStateRead> reading = _panelsApi.panelsState();
        answer = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (sameAccount(user)) {
        if (failure) {
            _loadError
                = panelFailureMessage(failure, QStringLiteral("Panels could not be loaded."));
        } else if (answer->state) {
            // The tag is kept only with the state it came with; otherwise a later 304 would
            // confirm a state that was never adopted.
            if (adopt(answer->state, false, epoch).accepted)
                _etag = answer->etag;
        }
    }
    // Reached on failure too, so a later load call can try again.
    _loading = false;
    _firstLoad.reset();
    notify();
}

QCoro::Task<bool> PanelsWorkspaceController::refresh(bool force)
{
    if (!_readInFlight || force) {
        // A forced read is chained behind the one in flight and takes a new serial. Say read 1 is
        // running and forced read 2 waits for it: when 1 ends, the serial is 2, so finish leaves
        // _readInFlight pointing at 2 for others to join.
        const quint64 serial = ++_readSerial;
        SharedResult<bool> reading
            = SharedResult<bool>::fromTask(read(_readInFlight, force, serial));
        if (!reading.isDone())
            _readInFlight = reading;
        co_return co_await reading;
    }
    const SharedResult<bool> joined = *_readInFlight;
    co_return co_await joined;
}

QCoro::Task<bool> PanelsWorkspaceController::read(
    std::optional<SharedResult<bool>> before, bool force, quint64 serial)
{
    QPointer<PanelsWorkspaceController> self(this);
    if (before) {
        try {
            // Only the end of the earlier read matters here, not its result.
            co_await *before;
        } catch (...) {
        }
        if (!self)
            co_return false;
    }
    const auto finish = [this, serial](bool changed) {
        if (_readSerial == serial)
            _readInFlight.reset();
        return changed;
    };
    if (_disposed || !_api)
        co_return finish(false);
    // Epoch, user and tag are taken after the wait, so they describe the moment of this request.
    const quint64 epoch = _selectionEpoch;
    const auto user = _api->user();
    const std::optional<QString> etag = force ? std::nullopt : _etag;
    std::optional<PanelStateRead> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<PanelStateRead> reading = _panelsApi.panelsState(etag);
        answer = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (!sameAccount(user))
        co_return finish(false);
    if (failure) {
        _refreshError = panelFailureMessage(failure, QStringLiteral("Panels could not refresh."));
        notify();
        co_return finish(false);
    }
    // A recovered refresh takes its message away even when nothing else changed.
    const bool errorCleared = std::exchange(_refreshError, std::nullopt).has_value();
    Adoption adoption;
    if (!answer->notModified && answer->state) {
        adoption = adopt(answer->state, false, epoch);
        // A stale state leaves the tag, so that the next read fetches the whole state again.
        if (adoption.accepted)
            _etag = answer->etag;
    }
    if (adoption.changed || errorCleared)
        notify();
    co_return finish(adoption.changed);
}

void PanelsWorkspaceController::startForcedRefresh()
{
    // The read runs on its own; nobody waits for it.
    QCoro::Task<bool> refreshing = refresh(true);
    Q_UNUSED(refreshing);
}

void PanelsWorkspaceController::dispose()
{
    if (_disposed)
        return;
    // Set first, so callers resumed by the outcomes below cannot queue new jobs.
    _disposed = true;
    _selectionTimer.reset();
    _pendingSelection.reset();
    // Waiting callers learn at once; the running command sees it before its next transmission.
    for (const JobRef &job : std::exchange(_waiting, {}))
        job->outcome.setValue(PanelCommandOutcome::failure(kPanelsClosed));
}

} // namespace orvex

#include "moc_panels_workspace_controller.cpp"
