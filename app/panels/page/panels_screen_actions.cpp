/*
 * Turns clicks in the panel list and the toast into workspace commands and shows how each one
 * ended. List actions go through perform or select, with rename, delete and the two creation
 * sheets first waiting for an answer from a dialog. The workspace pointer can become null, so it
 * is tested before use and again after each wait. A finished command enters at onOutcome, which
 * reports usage, brings the changed widget into view and then replaces the toast. The toast's own
 * buttons lead back to undo, retryFailed and dismissToast.
 */
#include "app/panels/page/panels_page_icons.h"
#include "app/panels/page/panels_screen.h"

#include "app/panels/page/panel_view.h"
#include "app/panels/page/panels_toast.h"
#include "app/panels/page/panels_usage_events.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/templates/add_analysis_sheet.h"
#include "app/panels/templates/new_panel_sheet.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/snack_bar.h"
#include "base/task_runner.h"

#include <QLineEdit>

// What the user does to panels from the list and the toast, and the outcome each comes back with.
namespace orvex {

// The active id is read on both sides of the selection, so usage counts only a real switch.
// Choosing the panel that is already active, or a selection the workspace does not take up,
// records nothing.
void PanelsScreen::select(const PanelTabRef &tab)
{
    if (!_workspace)
        return;
    const std::optional<QString> before = _workspace->activeTabId();
    _workspace->selectTab(tab->id());
    const std::optional<QString> after = _workspace->activeTabId();
    if (after != before && after == tab->id())
        _usage->panelOpened();
    setFocus();
}

void PanelsScreen::perform(const PanelTabRef &tab, PanelListAction action)
{
    if (!_workspace)
        return;
    switch (action) {
    case PanelListAction::rename:
        rename(tab);
        return;
    case PanelListAction::archive:
        spawn(this, _workspace->archiveTab(tab->id()), ignoreFailure);
        return;
    case PanelListAction::restore:
        spawn(this, _workspace->restoreTab(tab->id()), ignoreFailure);
        return;
    case PanelListAction::delete_:
        confirmDelete(tab);
        return;
    }
}

void PanelsScreen::confirmDelete(const PanelTabRef &tab)
{
    ModalOverlay *overlay = openConfirmationDialog(this, QStringLiteral("Delete panel?"),
        u'"' + panelTitle(*tab)
            + QStringLiteral(
                "\" and its widgets will be deleted. Its alerts stay active, and you can undo "
                "this right after."),
        QStringLiteral("Delete"), {.icon = panels_icons::deleteForever, .isDestructive = true});
    // The id is copied because the dialog outlives this call and the tab reference need not. Any
    // answer other than 1 leaves the panel alone.
    connect(overlay, &ModalOverlay::finished, this, [this, id = tab->id()](int answer) {
        if (answer == 1 && _workspace)
            spawn(this, _workspace->deleteTab(id), ignoreFailure);
    });
}

void PanelsScreen::undo()
{
    // The toast fixed its Undo button when it was built, so the conditions are tested again at the
    // click.
    if (_workspace && _workspace->canUndo() && !_workspace->busy())
        spawn(this, _workspace->undo(), ignoreFailure);
}

// Each outcome replaces the previous toast and its timer. One that the prompt bar handles clears
// the toast instead of adding a second message.
void PanelsScreen::onOutcome(const PanelCommandOutcome &outcome)
{
    if (_workspace)
        _usage->commandEnded(outcome, _workspace->accountId());
    focusOnLanded(outcome);
    _toastTimer.reset();
    if (promptBarHandles(outcome)) {
        _toast.reset();
        refreshToast();
        return;
    }
    _toast = panelToastFor(outcome, ++_toastSerial);
    // The serial ties the timer to its own toast, so a late timeout cannot close a newer one. A
    // timer started for serial 3 does nothing once serial 4 is showing.
    _toastTimer = _clock.singleShot(kToastDuration, this, [this, serial = _toastSerial] {
        if (_toast && _toast->serial == serial)
            dismissToast();
    });
    refreshToast();
}

// Acts only on an applied change whose response names a widget. Template changes are left out, as
// are outcomes that arrive with no active panel.
void PanelsScreen::focusOnLanded(const PanelCommandOutcome &outcome)
{
    const bool applied = outcome.status == PanelOutcomeStatus::applied;
    if (!applied || !outcome.response || !outcome.response->focusWidgetId
        || outcome.source == PanelClientSource::template_ || !_workspace)
        return;
    const PanelTabRef active = _workspace->activeTab();
    if (!active)
        return;
    const QString &widgetId = *outcome.response->focusWidgetId;
    // Focus mode on another widget is left first, because the page would otherwise stay on that
    // one while the view is asked for this one.
    if (_focusedWidgetId && *_focusedWidgetId != widgetId)
        setFocusMode(std::nullopt);
    // The growing serial makes each request distinct, even when two changes in a row land on the
    // same widget.
    if (_panelView)
        _panelView->focusOn({++_focusSerial, active->id(), widgetId});
}

void PanelsScreen::dismissToast()
{
    _toastTimer.reset();
    _toast.reset();
    refreshToast();
}

// Builds the toast view anew from the stored toast, or just removes it when there is none. Button
// visibility and the enabled state are snapshots, so a later workspace change shows only after
// another call.
void PanelsScreen::refreshToast()
{
    if (_toastView) {
        // The call may come from a click on the toast's own button, so the view is deleted later
        // rather than in the middle of its signal. Hiding it first keeps the old toast from
        // showing beside the new one.
        _toastView->hide();
        _toastView->deleteLater();
        _toastView = nullptr;
    }
    if (!_toast || !_workspace)
        return;
    _toastView = new PanelsToastView(
        {
            .toast = *_toast,
            .showUndo = _toast->undoable && _workspace->canUndo(),
            .showRetry = _toast->retryable && _workspace->holdsFailedCommand(),
            .enabled = !_workspace->busy(),
            .undo = [this] { undo(); },
            .retry =
                [this] {
                    if (_workspace)
                        spawn(this, _workspace->retryFailed(), ignoreFailure);
                },
            .close = [this] { dismissToast(); },
        },
        this);
    _toastView->show();
    placeToast();
}

void PanelsScreen::placeToast()
{
    if (!_toastView)
        return;
    // The toast is a child of the page while the canvas area can sit several widgets deeper, so
    // its corner is mapped to page coordinates. Without a canvas the whole page is used.
    const QRect area
        = _canvasArea ? QRect(_canvasArea->mapTo(this, QPoint(0, 0)), _canvasArea->size()) : rect();
    _toastView->placeIn(area);
}

// A title counts only if something is left after cleanPanelTitle. The Save button, the Return key
// and the dialog's accept check all apply that same test, so they must change together.
void PanelsScreen::rename(const PanelTabRef &tab)
{
    auto *field = new QLineEdit(tab->title());
    field->setObjectName(QStringLiteral("panels-rename-field"));
    field->setFixedWidth(360);
    field->setMaxLength(60);
    ModalOverlay *overlay = openDialogFrame(this,
        {
            .title = QStringLiteral("Rename panel"),
            .body = field,
            .confirmLabel = QStringLiteral("Save"),
            .cancelLabel = QStringLiteral("Cancel"),
            .maxWidth = 400,
            .confirmKey = QStringLiteral("panels-rename-save"),
            .cancelKey = QStringLiteral("panels-rename-cancel"),
            .accept = [field] { return !cleanPanelTitle(field->text()).isEmpty(); },
        });
    auto *save = overlay->findChild<QWidget *>(QStringLiteral("panels-rename-save"));
    const auto enableSave = [field, save] {
        if (save)
            save->setEnabled(!cleanPanelTitle(field->text()).isEmpty());
    };
    connect(field, &QLineEdit::textChanged, overlay, enableSave);
    connect(field, &QLineEdit::returnPressed, overlay, [field, overlay] {
        if (!cleanPanelTitle(field->text()).isEmpty())
            overlay->finish(1);
    });
    // textChanged fires only on later edits, so the initial state of Save is set by hand.
    enableSave();
    field->setFocus();
    // The field is held weakly because the dialog may have destroyed it by the time the answer is
    // handled; the rename is then dropped.
    connect(overlay, &ModalOverlay::finished, this,
        [this, id = tab->id(), title = QPointer<QLineEdit>(field)](int answer) {
            if (answer != 1 || !title || !_workspace)
                return;
            spawn(this, _workspace->renameTab(id, cleanPanelTitle(title->text())), ignoreFailure);
        });
}

void PanelsScreen::createPanel()
{
    spawn(this, createPanelFromSheet(), ignoreFailure);
}

QCoro::Task<> PanelsScreen::createPanelFromSheet()
{
    // The page can be destroyed while the sheet is open. After each wait self is tested before any
    // member, since reading _workspace through a dead page would be invalid.
    QPointer<PanelsScreen> self(this);
    QCoro::Task<std::optional<boost::json::array>> asking
        = showNewPanelSheet(this, _clock, panelTickerSearch(_api));
    std::optional<boost::json::array> operations = co_await std::move(asking);
    if (!self || !operations || !_workspace)
        co_return;
    // The workflow is read from the operations before they are moved into runOperations below. The
    // template source marks the outcome, so that usage records a used template and focusOnLanded
    // skips it.
    const PanelOperationsCall call {
        .workflow = panelTemplateWorkflow(*operations), .source = PanelClientSource::template_};
    QCoro::Task<PanelCommandOutcome> running
        = _workspace->runOperations(std::move(*operations), call);
    co_await std::move(running);
}

// Failures are shown here, unlike in createPanel, because the capabilities are fetched before the
// sheet opens. A failed fetch would otherwise leave the click with no visible result.
void PanelsScreen::addAnalysis()
{
    spawn(this, addAnalysisFromSheet(), [self = QPointer(this)](std::exception_ptr failure) {
        if (self)
            SnackBar::show(self, failureText(failure), self->_clock);
    });
}

QCoro::Task<> PanelsScreen::addAnalysisFromSheet()
{
    QPointer<PanelsScreen> self(this);
    PanelsApi panelsApi(_api);
    boost::json::object capabilities = co_await panelsApi.panelsCapabilities();
    if (!self || !_workspace)
        co_return;
    QCoro::Task<std::optional<boost::json::array>> asking
        = showAddAnalysisSheet(this, std::move(capabilities));
    std::optional<boost::json::array> operations = co_await std::move(asking);
    if (!self || !operations || !_workspace)
        co_return;
    QCoro::Task<PanelCommandOutcome> running = _workspace->runOperations(std::move(*operations));
    co_await std::move(running);
}

} // namespace orvex
