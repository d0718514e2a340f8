/*
 * Shows the checklists page: a column of recent runs and saved lists on the left, and the selected
 * run or an empty state on the right. ChecklistsController owns the data; clicks and shell
 * commands go to it, and its changed signal leads to refresh. That method first picks one of the
 * unavailable, failure, loading and panes states. With the panes showing, it opens a requested
 * start sheet, rebuilds the left column if its data differ, and swaps the detail widget if another
 * run is selected. The controller is disposed of in the destructor.
 */
#include "app/checklists/page/checklists_screen.h"

#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/checklists_controller.h"
#include "app/checklists/page/checklist_editor.h"
#include "app/checklists/page/checklist_page_parts.h"
#include "app/checklists/page/checklist_run_pane.h"
#include "app/checklists/page/checklist_start_sheet.h"
#include "app/models/stock.h"
#include "app/shared/external_url_dialog.h"
#include "app/shared/page_navigator.h"
#include "app/shared/shell_commands.h"
#include "app/ui/filled_box.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kChecklistIcon = 0xE065;
constexpr char32_t kCloudOffIcon = 0xE2C1;
constexpr char32_t kRefreshIcon = 0xE5D5;

// A function and not a constant, because the chips take colour getters. The tint is worked out
// from positive() at each call, so it follows that colour if it changes.
QColor positiveTint()
{
    QColor tint = positive();
    tint.setAlphaF(0.14f);
    return tint;
}

QColor negativeTint()
{
    QColor tint = negative();
    tint.setAlphaF(0.14f);
    return tint;
}

// Returns the text colour first, then the fill. A status not named here gets the neutral pair, so
// a new one still shows, only without its own colour.
std::pair<ColorGetter, ColorGetter> statusColors(const QString &status)
{
    if (status == u"completed")
        return {&positive, &positiveTint};
    if (status == u"failed")
        return {&negative, &negativeTint};
    if (status == u"in_progress" || status == u"running")
        return {&accent, &faintTeal};
    return {&muted, &surface};
}

StyledText *sectionLabel(const QString &text)
{
    return new StyledText(text, {11, 700, 0.8}, &muted);
}

} // namespace

PageHost *makeChecklistsPage(const PageContext &context)
{
    return new ChecklistsScreen(context);
}

// Builds the fixed frame once. _masterList and _detail start empty and are filled by rebuildMaster
// and refreshDetail, which the refresh at the end reaches when the data are already loaded.
ChecklistsScreen::ChecklistsScreen(const PageContext &context, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _controller(new ChecklistsController(context.api, context.clock, this))
{
    setObjectName(QStringLiteral("checklists-page"));
    _root = checklistColumn(this);

    _panes = new QWidget;
    _panes->setObjectName(QStringLiteral("checklists-screen"));
    auto *row = new QHBoxLayout(_panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *master = new FilledBox(&paper);
    master->setObjectName(QStringLiteral("checklists-master-pane"));
    // The left column keeps its width; the detail side has the stretch and takes the rest of the
    // window.
    master->setFixedWidth(340);
    auto *masterColumn = checklistColumn(master);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 10, 16, 14);
    headerRow->setSpacing(0);
    headerRow->addWidget(new StyledText(QStringLiteral("Checklists"), {14, 700, -0.3}, &ink), 1);
    auto *refreshButton = new KitIconButton(kRefreshIcon, &muted);
    refreshButton->setObjectName(QStringLiteral("checklists-refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh checklists"));
    connect(refreshButton, &KitIconButton::clicked, this, &ChecklistsScreen::refreshPressed);
    _refreshButton = refreshButton;
    headerRow->addWidget(refreshButton);
    headerRow->addSpacing(8);
    auto *newRun = new KitButton(KitButton::Kind::filled, QStringLiteral("New run"));
    newRun->setObjectName(QStringLiteral("checklists-new-run"));
    // Only records a request in the controller. The sheet itself is opened by presentStartRequest
    // during a refresh, the same way as for the startChecklist command.
    connect(newRun, &QAbstractButton::clicked, this, [this] { _controller->openStart(); });
    headerRow->addWidget(newRun);
    headerRow->addSpacing(8);
    auto *newList = new KitButton(KitButton::Kind::outlined, QStringLiteral("New list"));
    newList->setObjectName(QStringLiteral("checklists-new-list"));
    // Unlike a new run, the list editor opens directly, with no request kept in the controller.
    connect(newList, &QAbstractButton::clicked, this, [this] { openListEditor(std::nullopt); });
    headerRow->addWidget(newList);
    masterColumn->addWidget(header);
    masterColumn->addWidget(new Hairline);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("checklists-master-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listContent = new QWidget;
    _masterList = checklistColumn(listContent, QMargins(16, 16, 16, 12));
    scroll->setWidget(listContent);
    // Lets the paper colour of the master pane show through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    masterColumn->addWidget(scroll, 1);
    row->addWidget(master);
    auto *edge = new FilledBox(&line);
    edge->setFixedWidth(1);
    row->addWidget(edge);

    auto *detail = new QWidget;
    _detail = checklistColumn(detail);
    row->addWidget(detail, 1);
    _root->addWidget(_panes);

    // A direct connection: refresh runs inside the controller's call, possibly beneath a click
    // handler of a widget it is about to replace. Widgets that can trigger a change need care
    // about when they are deleted.
    connect(_controller, &ChecklistsController::changed, this, &ChecklistsScreen::refresh);
    connect(_controller, &ChecklistsController::loadFinished, this,
        [this](const std::optional<QString> &failure) {
            // Only a load the user asked for reports its failure in a snack bar. The exchange
            // stands before the test of `failure` so that the flag is cleared after a success too;
            // otherwise a later background failure would be reported as if it had been requested.
            if (std::exchange(_refreshPressed, false) && failure)
                SnackBar::show(this, *failure, _context.clock);
        });
    connect(&context.commands, &ShellCommands::openChecklistRun, this,
        [this](const QString &runId) { _controller->openRun(runId); });
    connect(&context.commands, &ShellCommands::startChecklist, this,
        [this](const QString &symbol) { _controller->openStart(symbol); });
    connect(&context.commands, &ShellCommands::appResumed, this, [this] { setAppResumed(true); });
    connect(&context.commands, &ShellCommands::appInactive, this, [this] { setAppResumed(false); });
    // Draws the first state without waiting for a changed signal.
    refresh();
}

ChecklistsScreen::~ChecklistsScreen()
{
    // Runs while the screen's members still exist. The controller is a child object, so it is
    // deleted only later, in the base class destructor.
    _controller->dispose();
}

void ChecklistsScreen::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    pushActive();
}

void ChecklistsScreen::setAppResumed(bool resumed)
{
    _appResumed = resumed;
    pushActive();
}

// The controller is active only while the page is the active one and the application is resumed.
// If the page becomes active while the application is inactive, the controller gets false, and the
// resume then turns it to true.
void ChecklistsScreen::pushActive()
{
    _controller->setActive(_active && _appResumed);
}

void ChecklistsScreen::refreshPressed()
{
    // Without this check, a press during a running load would claim that load's result as its own.
    if (_controller->loading())
        return;
    // Set before the call, so that the result is recognised even if loadFinished were emitted
    // before refresh returns.
    _refreshPressed = true;
    _controller->refresh();
}

void ChecklistsScreen::showOnly(Shown shown)
{
    // The state widgets are built only when the state changes, so a changed signal during loading
    // does not restart the progress ring.
    if (shown == _shown)
        return;
    _shown = shown;
    if (_state)
        delete _state.data();
    // The panes are hidden, never destroyed, so the scroll position and the open run are still
    // there when they return.
    _panes->setVisible(shown == Shown::panes);
    QWidget *state = nullptr;
    switch (shown) {
    case Shown::unavailable:
        state = checklistKeyed(
            new EmptyState(kCloudOffIcon, QStringLiteral("Checklists are unavailable"),
                QStringLiteral("Checklists are currently unavailable. Your "
                               "saved runs are retained.")),
            QStringLiteral("checklists-unavailable"));
        break;
    case Shown::failure:
        // The retry button calls load, not refreshPressed, so a second failure comes back to this
        // panel and not to a snack bar.
        state = checklistKeyed(
            new FailurePanel(_controller->error(), [this] { _controller->load(); }),
            QStringLiteral("checklists-error"));
        break;
    case Shown::loading: {
        state = new QWidget;
        state->setObjectName(QStringLiteral("checklists-loading"));
        auto *centre = new QVBoxLayout(state);
        centre->addWidget(new ProgressRing(28, 2, &accent), 0, Qt::AlignCenter);
        break;
    }
    // These two need no widget of their own, so `state` stays null and nothing is added to the
    // root layout.
    case Shown::none:
    case Shown::panes:
        break;
    }
    if (state) {
        _state = state;
        _root->addWidget(state);
    }
}

void ChecklistsScreen::refresh()
{
    // Unavailable wins over the other states. An error replaces the panes only before the first
    // successful load; after that the old data stay on screen.
    const ChecklistsController &page = *_controller;
    if (page.unavailable())
        showOnly(Shown::unavailable);
    else if (!page.loaded())
        showOnly(page.error().isEmpty() ? Shown::loading : Shown::failure);
    else
        showOnly(Shown::panes);
    _refreshButton->setEnabled(!page.loading());
    // While the panes are hidden, a start request is left in the controller and is presented by
    // the first refresh that shows them.
    if (_shown != Shown::panes)
        return;
    presentStartRequest();
    // A snapshot of what the left column depends on. Comparing it with the last one spares the
    // tiles a rebuild on changes that do not concern them, such as those leading only to a new
    // start request.
    const Master master {page.runs(), page.lists(), page.selectedRunId(), page.loading()};
    if (!_master || !(*_master == master)) {
        _master = master;
        rebuildMaster(master);
    }
    refreshDetail();
}

void ChecklistsScreen::rebuildMaster(const Master &master)
{
    clearChecklistLayout(_masterList);
    auto *runsLabel = sectionLabel(QStringLiteral("RECENT RUNS"));
    runsLabel->setContentsMargins(4, 0, 4, 8);
    _masterList->addWidget(runsLabel);
    _masterList->addSpacing(8);
    if (master.runs.isEmpty()) {
        auto *empty = new ChecklistBox({nullptr, &line, 4, 1});
        empty->setObjectName(QStringLiteral("checklists-runs-empty"));
        checklistColumn(empty, QMargins(14, 14, 14, 14))
            ->addWidget(checklistText(
                QStringLiteral("No checklist runs yet. Start a run to evaluate a stock."),
                {12.5, 400, 0, 1.4}, &muted));
        _masterList->addWidget(empty);
    }
    for (const ChecklistRunSummary &run : master.runs) {
        // The highlight is decided when the tile is built, which is why the selected id is part of
        // the snapshot: a new selection has to rebuild the column.
        _masterList->addWidget(runTile(run, run.id == master.selectedRunId));
        _masterList->addSpacing(8);
    }
    _masterList->addSpacing(12);
    auto *listsLabel = sectionLabel(QStringLiteral("YOUR LISTS"));
    _masterList->addWidget(listsLabel);
    _masterList->addSpacing(8);
    if (master.lists.isEmpty()) {
        auto *empty = new ChecklistBox({nullptr, &line, 4, 1});
        empty->setObjectName(QStringLiteral("checklists-lists-empty"));
        checklistColumn(empty, QMargins(14, 14, 14, 14))
            ->addWidget(checklistText(QStringLiteral("No custom lists yet."), {12.5}, &muted));
        _masterList->addWidget(empty);
    }
    for (const ChecklistList &list : master.lists) {
        _masterList->addWidget(listTile(list));
        _masterList->addSpacing(8);
    }
    // Takes up the spare height at the bottom, so a short list stays at the top and its tiles are
    // not stretched.
    _masterList->addStretch(1);
    showChecklistLayout(_masterList);
}

QWidget *ChecklistsScreen::runTile(const ChecklistRunSummary &run, bool selected)
{
    auto *tile = new ChecklistBox(selected ? ChecklistBox::Look {&faintTeal, &accent, 4, 1}
                                           : ChecklistBox::Look {&surface, &line, 4, 1});
    tile->setObjectName(QStringLiteral("checklists-run-") + run.id);
    tile->setTappable(true);
    // `run` refers to the caller's snapshot, which is replaced on later refreshes, so the click
    // handler keeps its own copy of the id.
    const QString id = run.id;
    // selectRun is asynchronous and its failure is dropped here. The tile changes nothing itself;
    // the new highlight and detail come with the refresh.
    connect(tile, &ChecklistBox::clicked, this,
        [this, id] { spawn(_controller, _controller->selectRun(id), ignoreFailure); });
    auto *column = checklistColumn(tile, QMargins(12, 10, 12, 10));
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *symbol = checklistChip(
        run.symbol, {11, 700}, &accent, {&paper, &line, 6, 1}, QMargins(6, 2, 6, 2));
    symbol->setObjectName(QStringLiteral("checklists-run-symbol-") + run.id);
    first->addWidget(symbol, 0, Qt::AlignTop);
    auto *title = new StyledText(run.title, {13.5, 600}, &ink);
    title->setMaxLines(2);
    first->addWidget(title, 1);
    column->addLayout(first);
    column->addSpacing(6);
    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    // These are getters, not colours, and they go on to the chip as such.
    const auto [foreground, background] = statusColors(run.status);
    auto *status = checklistChip(
        run.status, {11, 600}, foreground, {background, nullptr, 3, 0}, QMargins(6, 2, 6, 2));
    status->setObjectName(QStringLiteral("checklists-run-status-") + run.id);
    second->addWidget(status);
    auto *progress = new StyledText(
        QStringLiteral("%1 / %2 answered").arg(run.answered).arg(run.total), {12}, &muted);
    progress->setObjectName(QStringLiteral("checklists-run-progress-") + run.id);
    second->addWidget(progress, 1);
    column->addLayout(second);
    return tile;
}

QWidget *ChecklistsScreen::listTile(const ChecklistList &list)
{
    auto *tile = new ChecklistBox({&surface, &line, 4, 1});
    tile->setObjectName(QStringLiteral("checklists-list-") + list.id);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *text = new QWidget;
    auto *column = checklistColumn(text);
    auto *title = new StyledText(list.title, {13.5, 600}, &ink);
    title->setMaxLines(2);
    column->addWidget(title);
    column->addSpacing(2);
    const qsizetype count = list.document.questions.size();
    // Only 1 takes the singular, so an empty list reads "0 questions".
    column->addWidget(new StyledText(
        QStringLiteral("%1 %2").arg(count).arg(count == 1 ? u"question" : u"questions"), {12},
        &muted));
    row->addWidget(text, 1);
    auto *edit = new KitButton(KitButton::Kind::outlined, QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("checklists-edit-list-") + list.id);
    // The handler holds a copy of the whole list, so the editor opens with the very content this
    // tile was built from.
    connect(edit, &QAbstractButton::clicked, this, [this, list] { openListEditor(list); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    return tile;
}

// Used in three ways: with neither argument for a new list, with `list` from a tile that has the
// content at hand, and with just `listId` from the run pane, which knows only the id.
void ChecklistsScreen::openListEditor(
    const std::optional<ChecklistList> &list, const QString &listId)
{
    // The dialog's callbacks may come after the page and its controller are gone. They hold this
    // guarded pointer and not `this`, and do nothing once it is null.
    QPointer<ChecklistsController> controller(_controller);
    openChecklistEditorDialog(
        this, _context.api, list, listId, _context.unsavedWork,
        [controller](const ChecklistList &saved) {
            if (controller)
                controller->handleListSaved(saved);
        },
        [controller](const QString &listId) {
            if (controller)
                controller->handleListDeleted(listId);
        });
}

// Matches the right side to the selected run. A pane is kept as long as its controller is the
// selected one, so its own state, such as the selected citation, survives refreshes of the page.
void ChecklistsScreen::refreshDetail()
{
    ChecklistRunController *selected = _controller->selectedRun();
    if (_runPane && selected && _runPane->controller() == selected)
        return;
    // A detail widget without a run pane is the empty state, which is already what should show.
    if (!selected && _detailWidget && !_runPane)
        return;
    // Later: the pane may be the one asking, as when it reports its run deleted.
    if (_detailWidget) {
        // Deletion waits for the event loop, so the old widget is first taken out of the layout
        // and hidden; otherwise it would share the space with its replacement until then.
        _detail->removeWidget(_detailWidget);
        _detailWidget->hide();
        _detailWidget->deleteLater();
    }
    if (!selected) {
        _detailWidget = checklistKeyed(
            new EmptyState(kChecklistIcon, QStringLiteral("No checklist run selected"),
                QStringLiteral("Pick a recent run on the left or start "
                               "a new checklist for any company.")),
            QStringLiteral("checklists-empty-detail"));
        _detail->addWidget(_detailWidget);
        return;
    }
    // The pane reaches the rest of the application only through these callbacks. They capture the
    // screen directly, which holds because the pane lives inside it.
    ChecklistRunPaneHandlers handlers {
        .openStock = [this](const QString &symbol) { openStock(symbol); },
        .editList = [this](const QString &listId) { openListEditor(std::nullopt, listId); },
        .runDeleted = [this](const QString &runId) { _controller->handleRunDeleted(runId); },
        .openUrl =
            [this](QWidget *context, const QString &address) {
                // The task is tied to the widget the link was tapped in, and the address opens
                // only after the user confirms.
                spawn(context, openExternalConfirmed(context, _context.preferences, address),
                    ignoreFailure);
            },
    };
    _runPane = new ChecklistRunPane(selected, std::move(handlers), _context.clock);
    _runPane->setObjectName(
        QStringLiteral("checklists-detail-run-") + _controller->selectedRunId());
    // _detailWidget is whatever fills the right side, while _runPane is set only here;
    // refreshDetail tells pane and empty state apart by comparing the two.
    _detailWidget = _runPane;
    _detail->addWidget(_runPane);
}

void ChecklistsScreen::presentStartRequest()
{
    const ChecklistsController &page = *_controller;
    // The serial tells a new request from one already presented. With serial 3 on screen, further
    // refreshes that still report 3 stop here, and a request with serial 4 opens another sheet.
    if (!page.startRequested() || page.startRequestSerial() == _presentedStartSerial)
        return;
    // One sheet per request, also when the page redraws while it is open.
    _presentedStartSerial = page.startRequestSerial();
    // The sheet's callbacks use a guarded pointer for the same reason as in openListEditor.
    QPointer<ChecklistsController> controller(_controller);
    ModalOverlay *overlay
        = openChecklistStartSheet(this, _context.api, page.startSymbol().value_or(QString()),
            {.initialTemplates = page.templates(),
                .initialLists = page.lists(),
                .onListsChanged =
                    [controller](const QList<ChecklistList> &lists) {
                        if (controller)
                            controller->setLists(lists);
                    }},
            [controller](const ChecklistStartOutcome &outcome) {
                if (!controller)
                    return;
                // A started run brings its view and is handed over whole; an existing one is only
                // an id and goes the same way as the openChecklistRun command.
                if (outcome.run)
                    spawn(controller, controller->handleRunStarted(*outcome.run), ignoreFailure);
                else if (outcome.existingRunId)
                    controller->openRun(*outcome.existingRunId);
            });
    // Runs however the sheet ends, dismissal included, so the controller's request does not stay
    // open. After a start, the outcome callback has already run by then.
    connect(overlay, &ModalOverlay::finished, this, [controller] {
        if (controller)
            controller->closeStart();
    });
}

void ChecklistsScreen::openStock(const QString &symbol)
{
    // Only the symbol is known here, so it stands in for the name as well.
    _context.navigator.openStock(Stock(Stock::Fields {.symbol = symbol, .name = symbol}), false);
}

} // namespace orvex

#include "moc_checklists_screen.cpp"
