/*
 * Shows a chosen tab at once and saves it to the server later. selectTab records the choice and
 * starts a timer; when it fires, or on flushSelection, saveSelectionNow appends a save to the
 * _selectionSaves chain, where each save waits for the one before it. _selectionEpoch grows with
 * each choice and lets a failed save tell whether the user has moved on.
 */
#include "app/core/orvex_api.h"
#include "app/panels/panels_api.h"
#include "app/panels/panels_workspace_controller.h"

namespace orvex {

void PanelsWorkspaceController::selectTab(const QString &tabId)
{
    if (_disposed || !_api || !_state || !_state->tabById(tabId) || activeTabId() == tabId)
        return;
    _selectedTabId = tabId;
    ++_selectionEpoch;
    _pendingSelection = tabId;
    // A new timer replaces the running one: choices at 0, 100 and 200 ms lead to one save at 450
    // ms, for the last tab.
    _selectionTimer = _api->clock().singleShot(kSelectionDelay, this, [this] {
        _selectionTimer.reset();
        saveSelectionNow();
    });
    notify();
}

void PanelsWorkspaceController::saveSelectionNow()
{
    const std::optional<QString> tabId = std::exchange(_pendingSelection, std::nullopt);
    if (!tabId)
        return;
    // Saves run one after another, in the order the user chose.
    _selectionSaves
        = SharedResult<>::fromTask(saveSelection(_selectionSaves, *tabId, _selectionEpoch));
}

QCoro::Task<> PanelsWorkspaceController::flushSelection()
{
    QPointer<PanelsWorkspaceController> self(this);
    _selectionTimer.reset();
    saveSelectionNow();
    // A save added during the wait replaces _selectionSaves, so the loop looks again until the
    // chain has ended.
    while (self && !_selectionSaves.isDone()) {
        const SharedResult<> saves = _selectionSaves;
        co_await saves;
    }
}

QCoro::Task<> PanelsWorkspaceController::saveSelection(
    SharedResult<> before, QString tabId, quint64 epoch)
{
    QPointer<PanelsWorkspaceController> self(this);
    co_await before;
    // Checked after the wait, since the save before may have changed _serverActiveTabId. Choosing
    // B and then the server's own tab A within the delay sends nothing.
    if (!self || _disposed || !_api || tabId == _serverActiveTabId)
        co_return;
    const auto user = _api->user();
    std::exception_ptr failure;
    try {
        QCoro::Task<PanelStateRef> saving = _panelsApi.setPanelsActiveTab(tabId);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !sameAccount(user))
        co_return;
    if (!failure) {
        _serverActiveTabId = tabId;
        co_return;
    }
    // The view goes back to the server's tab only when the user chose nothing newer; the
    // message shows either way, so that no failed save goes unseen.
    if (epoch == _selectionEpoch && _selectedTabId == tabId) {
        const bool serverHasTab
            = _serverActiveTabId && _state && _state->tabById(*_serverActiveTabId);
        _selectedTabId = serverHasTab ? _serverActiveTabId : std::nullopt;
    }
    _errorMessage
        = panelFailureMessage(failure, QStringLiteral("The selected panel could not be saved."));
    notify();
    if (panelFailureStatus(failure) == 404)
        startForcedRefresh();
}

} // namespace orvex
