/*
 * Shows one checklist run in a scrolling pane and passes the researcher's actions on to the run
 * controller or to the pane's handlers. Each change signal from the controller leads to `refresh`,
 * which handles two separate areas: the chrome (header, notices, dates and tallies), rebuilt whole
 * when its snapshot differs, and the question cards, which are kept and handed new models. The
 * citation selection belongs to the pane, not the controller, so selecting or clearing goes
 * straight to `refreshCards`. Work that outlives a click is spawned as a coroutine, and weak
 * pointers guard the objects it returns to.
 */
#include "app/checklists/page/checklist_run_pane.h"

#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/checklist_vocabulary.h"
#include "app/checklists/page/checklist_page_parts.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kDeleteIcon = 0xE872;

// The plain notices of the pane, in surface and line colours with ink text.
QWidget *plainNotice(const QString &text, const QString &key)
{
    auto *box = new ChecklistBox({&surface, &line, 4, 1});
    box->setObjectName(key);
    auto *column = checklistColumn(box, QMargins(14, 10, 14, 10));
    column->addWidget(checklistText(text, {13}, &ink));
    return box;
}

// Both callbacks are called before this returns and are not kept. The first `arg` fills the number
// and the second the label, so a tally of 3 for a key labelled X reads "3 X". A key with a tally
// of zero still gets its text.
QWidget *tallyGroup(const QStringList &keys, const std::function<QString(const QString &)> &label,
    const std::function<qint64(const QString &)> &tally)
{
    auto *group = new QWidget;
    auto *flow = new FlowLayout(group, 10, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &key : keys)
        flow->addWidget(
            new StyledText(QStringLiteral("%1 %2").arg(tally(key)).arg(label(key)), {12.5}, &ink));
    return group;
}

} // namespace

// The clock is held by reference and handed to each card, so it must outlive the pane. With a null
// controller the pane stays an empty scroll area, since `refresh` returns at once.
ChecklistRunPane::ChecklistRunPane(ChecklistRunController *controller,
    ChecklistRunPaneHandlers handlers, Clock &clock, QWidget *parent)
    : QWidget(parent), _controller(controller), _handlers(std::move(handlers)), _clock(clock)
{
    auto *outer = checklistColumn(this);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("checklist-run-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    // A column that grows with a streamed answer paints only what it newly shows.
    content->setAttribute(Qt::WA_StaticContents);
    auto *column = checklistGrowingColumn(content, QMargins(12, 12, 12, 12));
    // Chrome and cards sit in separate containers, so either column can be cleared and refilled
    // without disturbing the other.
    auto *chrome = new QWidget;
    _chromeColumn = checklistColumn(chrome);
    column->addWidget(chrome);
    auto *cards = new QWidget;
    cards->setAttribute(Qt::WA_StaticContents);
    _cardsColumn = checklistGrowingColumn(cards);
    column->addWidget(cards);
    // The stretch takes up spare height, which keeps a short run at the top of the viewport.
    column->addStretch(1);
    _scroll->setWidget(content);
    _scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(_scroll);
    if (_controller)
        connect(_controller, &ChecklistRunController::changed, this, &ChecklistRunPane::refresh);
    // The signal reports only later changes, so the state the controller already has must be drawn
    // here, once both columns exist.
    refresh();
}

void ChecklistRunPane::selectCitation(const QString &anchorId)
{
    // Raising the serial makes a repeated tap on one citation a different value: anchor "a" goes
    // from ("a", 1) to ("a", 2), so the comparison with what the cards were last handed sees a
    // change. After a clear the count starts at 1 again.
    _selection = ChecklistCitationSelection {anchorId, _selection ? _selection->serial + 1 : 1};
    refreshCards();
}

void ChecklistRunPane::clearCitation(const QString &anchorId)
{
    // A clear that names an anchor no longer selected is ignored, so a late request from one card
    // can't drop a newer selection made in another.
    if (!_selection || _selection->anchorId != anchorId)
        return;
    _selection.reset();
    refreshCards();
}

void ChecklistRunPane::refresh()
{
    if (!_controller)
        return;
    const ChecklistRunController &run = *_controller;
    // The snapshot holds whatever the chrome draws. A new part of the chrome that reads other
    // controller state needs a field here, or a change in that state won't trigger a rebuild. The
    // live item is left out, so a change in it alone keeps the header and its buttons in place.
    Chrome chrome {run.view(), run.error(), run.unavailable(), run.isHistory(), run.historyRunId(),
        run.selectableHistory(), checklistPaneActions(run)};
    if (!_chrome || !(*_chrome == chrome)) {
        _chrome = chrome;
        rebuildChrome(chrome);
    }
    // Runs even when the chrome is unchanged, because the live answer can move on without altering
    // the snapshot.
    refreshCards();
}

void ChecklistRunPane::rebuildChrome(const Chrome &chrome)
{
    clearChecklistLayout(_chromeColumn);
    _chromeColumn->addWidget(header(chrome));
    if (!chrome.error.isEmpty()) {
        _chromeColumn->addSpacing(12);
        _chromeColumn->addWidget(checklistKeyed(
            new Notice(chrome.error, NoticeTone::error), QStringLiteral("checklist-error-banner")));
    }
    if (chrome.unavailable) {
        _chromeColumn->addSpacing(12);
        _chromeColumn->addWidget(plainNotice(
            QStringLiteral("Checklists are currently unavailable. Your saved runs are retained."),
            QStringLiteral("checklist-unavailable-banner")));
    }
    // Loading is what remains when there is no view and nothing explains why. An error or the
    // unavailable notice replaces it, though those two can appear together.
    if (!chrome.view && chrome.error.isEmpty() && !chrome.unavailable) {
        _chromeColumn->addSpacing(12);
        _chromeColumn->addWidget(plainNotice(
            QStringLiteral("Loading checklist…"), QStringLiteral("checklist-loading-banner")));
    }
    if (chrome.view) {
        _chromeColumn->addSpacing(14);
        _chromeColumn->addWidget(metaBar(chrome));
        _chromeColumn->addSpacing(12);
        _chromeColumn->addWidget(countsBar(*chrome.view));
    }
    if (chrome.history) {
        _chromeColumn->addSpacing(12);
        _chromeColumn->addWidget(plainNotice(
            QStringLiteral("Viewing a saved run. Its questions and evidence stay unchanged."),
            QStringLiteral("checklist-history-notice")));
    }
    if (chrome.view && chrome.view->items.isEmpty()) {
        _chromeColumn->addSpacing(12);
        auto *box = new ChecklistBox({&surface, &line, 4, 1});
        box->setObjectName(QStringLiteral("checklist-empty-questions"));
        auto *flow = new FlowLayout(box, 8, 8, Qt::AlignLeft | Qt::AlignVCenter);
        flow->setContentsMargins(16, 16, 16, 16);
        flow->addWidget(new StyledText(QStringLiteral("This list has no questions."), {13}, &ink));
        auto *add = new KitButton(KitButton::Kind::outlined, QStringLiteral("Add questions"));
        add->setObjectName(QStringLiteral("checklist-add-questions-button"));
        add->setVisible(bool(_handlers.editList));
        // The click comes after this call has ended, when `chrome` may be gone, so the lambda
        // keeps its own copy of the id.
        const QString listId = chrome.view->listId;
        connect(add, &KitButton::clicked, this, [this, listId] {
            if (_handlers.editList)
                _handlers.editList(listId);
        });
        flow->addWidget(add);
        flow->addWidget(new StyledText(QStringLiteral("before starting a run."), {13}, &ink));
        _chromeColumn->addWidget(box);
    }
    showChecklistLayout(_chromeColumn);
}

// Works with or without a view: without one the title falls back to a fixed word and the symbol
// chip is left out. Which buttons appear, and whether they are enabled, comes from the actions in
// the snapshot.
QWidget *ChecklistRunPane::header(const Chrome &chrome)
{
    auto *card = new ChecklistBox({&surface, &lineStrong, 4, 1});
    auto *flow = new FlowLayout(card, 16, 12, Qt::AlignLeft | Qt::AlignVCenter);
    flow->setContentsMargins(10, 10, 10, 10);
    auto *titlePart = new QWidget;
    auto *titleRow = new QHBoxLayout(titlePart);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    titleRow->addWidget(new StyledText(
        chrome.view ? chrome.view->title : QStringLiteral("Checklist"), {14, 700}, &ink));
    if (chrome.view && !chrome.view->symbol.isEmpty()) {
        auto *chip = checklistChip(chrome.view->symbol, {13, 700}, &accent,
            {&faintTeal, nullptr, 6, 0}, QMargins(9, 4, 9, 4));
        chip->setObjectName(QStringLiteral("checklist-symbol-button"));
        chip->setTappable(true);
        const QString symbol = chrome.view->symbol;
        connect(chip, &ChecklistBox::clicked, this, [this, symbol] {
            if (_handlers.openStock)
                _handlers.openStock(symbol);
        });
        titleRow->addWidget(chip);
    }
    flow->addWidget(titlePart);

    auto *actions = new QWidget;
    auto *row = new FlowLayout(actions, 8, 8);
    row->setContentsMargins(0, 0, 0, 0);
    const ChecklistPaneActions &shown = chrome.actions;
    // Adds a button to the row and returns it so that the caller can style it further. The
    // reference captures are fine only because the helper is used within this call; the
    // `onPressed` handlers run later and must capture by value.
    const auto button = [&](KitButton::Kind kind, const QString &label, const QString &key,
                            bool enabled, std::function<void()> onPressed) {
        auto *action = new KitButton(kind, label);
        action->setObjectName(key);
        action->setEnabled(enabled);
        connect(action, &KitButton::clicked, this, std::move(onPressed));
        row->addWidget(action);
        return action;
    };
    // The button handlers hold this weak pointer, which turns null if the controller is destroyed
    // before a click, so each tests it first.
    QPointer<ChecklistRunController> run = _controller;
    if (shown.start)
        button(KitButton::Kind::filled, shown.startLabel, QStringLiteral("checklist-start-button"),
            shown.enabled, [run] {
                if (run)
                    spawn(run, run->start(), ignoreFailure);
            });
    // Unlike the other actions, pausing stays enabled whenever it is shown, whatever
    // `shown.enabled` says, and it is a direct call with no task to spawn.
    if (shown.pause)
        button(KitButton::Kind::outlined, QStringLiteral("Pause"),
            QStringLiteral("checklist-pause-button"), true, [run] {
                if (run)
                    run->pause();
            });
    if (shown.rerun)
        button(KitButton::Kind::outlined, QStringLiteral("Re-run"),
            QStringLiteral("checklist-rerun-button"), shown.enabled, [run] {
                if (run)
                    spawn(run, run->rerun(), ignoreFailure);
            });
    // Without the list editor there is nothing to open.
    if (shown.editList && _handlers.editList) {
        // Reads the view without a test, so the actions may offer `editList` only while a view is
        // present.
        const QString listId = chrome.view->listId;
        button(KitButton::Kind::outlined, QStringLiteral("Edit list"),
            QStringLiteral("checklist-edit-list-button"), shown.enabled, [this, listId] {
                if (_handlers.editList)
                    _handlers.editList(listId);
            });
    }
    // The only action here that doesn't act at once: it first asks through `confirmAndDeleteRun`.
    if (shown.deleteRun)
        button(KitButton::Kind::outlined, QStringLiteral("Delete run"),
            QStringLiteral("checklist-delete-run-button"), shown.enabled,
            [this] { confirmAndDeleteRun(); })
            ->setForeground(&negative);
    flow->addWidget(actions);
    return card;
}

// Needs a view, which `rebuildChrome` tests before calling. The history dropdown is added only if
// there are runs to select.
QWidget *ChecklistRunPane::metaBar(const Chrome &chrome)
{
    const ChecklistRunView &view = *chrome.view;
    auto *bar = new ChecklistBox({&surface, nullptr, 0, 0});
    auto *flow = new FlowLayout(bar, 16, 8, Qt::AlignLeft | Qt::AlignVCenter);
    flow->setContentsMargins(12, 8, 12, 8);
    flow->addWidget(new StyledText(
        QStringLiteral("Started: ") + formatChecklistDate(view.startedAt), {12.5}, &ink));
    flow->addWidget(new StyledText(QStringLiteral("Completed: ")
            + (view.completedAt ? formatChecklistDate(view.completedAt)
                                : QStringLiteral("Not completed")),
        {12.5}, &ink));
    if (chrome.selectable.isEmpty())
        return bar;
    auto *history = new QWidget;
    auto *row = new QHBoxLayout(history);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new StyledText(QStringLiteral("Run history"), {12.5, 500}, &ink));
    QList<CompactDropdownItem> entries {
        {QStringLiteral("current"), QStringLiteral("Current run"), QString()}};
    // Tracks whether the run being viewed is among the entries. With runs r1 and r2 listed and r3
    // on view, it stays false and the dropdown is given the null value of the "Current run" entry
    // instead of an id that it doesn't list.
    bool known = false;
    for (const ChecklistRunSummary &summary : chrome.selectable) {
        entries.append({summary.id, checklistHistoryLabel(summary), summary.id});
        known = known || summary.id == chrome.historyRunId;
    }
    QPointer<ChecklistRunController> run = _controller;
    auto *dropdown = new CompactDropdown(
        entries, QVariant(known ? chrome.historyRunId : QString()), [run](const QVariant &value) {
            if (run)
                spawn(run, run->selectRun(value.toString()), ignoreFailure);
        });
    dropdown->setObjectName(QStringLiteral("checklist-history-dropdown"));
    dropdown->setEnabled(chrome.actions.enabled);
    row->addWidget(dropdown);
    flow->addWidget(history);
    return bar;
}

// Shows progress, then one group of tallies by grade and one by verdict. With 3 of 8 answered the
// first text is "3 / 8 answered". Verdict keys serve as their own labels, while grades are looked
// up.
QWidget *ChecklistRunPane::countsBar(const ChecklistRunView &view) const
{
    auto *bar = new ChecklistBox({&surface, &line, 4, 1});
    bar->setObjectName(QStringLiteral("checklist-counts-bar"));
    auto *flow = new FlowLayout(bar, 12, 8, Qt::AlignLeft | Qt::AlignVCenter);
    flow->setContentsMargins(16, 12, 16, 12);
    flow->addWidget(new StyledText(
        QStringLiteral("%1 / %2 answered").arg(view.counts.answered).arg(view.counts.total),
        {13, 700}, &ink));
    const ChecklistCounts counts = view.counts;
    flow->addWidget(tallyGroup(checklistGrades(), &checklistGradeLabel,
        [counts](const QString &key) { return counts.grade(key); }));
    flow->addWidget(tallyGroup(
        checklistVerdicts(), [](const QString &key) { return key; },
        [counts](const QString &key) { return counts.verdict(key); }));
    return bar;
}

// Works in two stages: the card widgets are recreated only when the sequence of ordinals changes,
// then the models are handed out on each call that has a view. Streaming therefore leaves the
// widgets in place.
void ChecklistRunPane::refreshCards()
{
    if (!_controller)
        return;
    const ChecklistRunController &run = *_controller;
    const std::optional<ChecklistRunView> &view = run.view();
    QList<qint64> order;
    if (view)
        for (const ChecklistItem &item : view->items)
            order.append(item.ordinal);
    if (order != _cardOrder) {
        clearChecklistLayout(_cardsColumn);
        _cards.clear();
        // New cards hold no model yet, so the record of what was handed out must be emptied with
        // them. If a view vanished and came back unchanged, an old record would equal the new
        // state, and the fresh cards would be taken as up to date.
        _shownCards = {};
        _cardOrder = order;
        if (!order.isEmpty())
            _cardsColumn->addSpacing(16);
        QPointer<ChecklistRunController> controller = _controller;
        // Each card gets a copy of these handlers. Citation changes come back to the pane, while
        // verify, retry and override go to the controller through a weak pointer. The designated
        // initialisers must follow the order in which the struct declares its members.
        const ChecklistCardHandlers handlers {
            .selectCitation = [this](const QString &anchor) { selectCitation(anchor); },
            .clearCitation = [this](const QString &anchor) { clearCitation(anchor); },
            .openStock = _handlers.openStock,
            .openUrl = _handlers.openUrl,
            .verify =
                [controller](qint64 ordinal) {
                    if (controller)
                        spawn(controller, controller->verify(ordinal), ignoreFailure);
                },
            .retry =
                [controller](qint64 ordinal) {
                    if (controller)
                        spawn(controller, controller->retry(ordinal), ignoreFailure);
                },
            .overrideVerdict =
                [controller](qint64 ordinal, const QString &verdict) {
                    if (controller)
                        spawn(controller, controller->overrideVerdict(ordinal, verdict),
                            ignoreFailure);
                },
        };
        // Three cards give 16 above the first and 14 between neighbours, with no gap after the
        // last.
        for (qsizetype index = 0; index < order.size(); ++index) {
            if (index > 0)
                _cardsColumn->addSpacing(14);
            auto *card = new ChecklistQuestionCard(handlers, _clock);
            _cardsColumn->addWidget(card);
            // Ordinals must be unique within a run: a second insert under the same key would
            // replace the first card in the hash, leaving that card in the column but out of reach
            // of later updates.
            _cards.insert(order[index], card);
        }
    }
    // This test comes after the block above so that losing the view still removes the old cards:
    // the order is then empty and differs from the stored one.
    if (!view)
        return;
    const std::optional<ChecklistLiveItem> &liveItem = run.liveItem();
    // `_shownCards` goes in by reference as the record of the last hand-out. The live item travels
    // separately, and only its ordinal is part of the compared state, so a new token alone doesn't
    // count as a change for the other cards.
    refreshChecklistCards(_cards, _shownCards,
        {view->id, view->items, liveItem ? std::optional(liveItem->ordinal) : std::nullopt,
            checklistPaneActions(run).itemActions, run.working(), _selection},
        liveItem);
}

void ChecklistRunPane::confirmAndDeleteRun()
{
    if (_controller && _controller->view())
        spawn(this, deleteAfterConfirmation(*_controller->view()), ignoreFailure);
}

// Takes the view by value so that the copy lives in the coroutine frame. The controller's own view
// may change or go away while the dialog is open, yet the id is still needed at the end.
QCoro::Task<> ChecklistRunPane::deleteAfterConfirmation(ChecklistRunView view)
{
    QPointer<ChecklistRunPane> self(this);
    QCoro::Task<bool> asking = showConfirmationDialog(this, QStringLiteral("Delete checklist run?"),
        checklistDeleteMessage(view), QStringLiteral("Delete run"), {kDeleteIcon, true});
    const bool confirmed = co_await std::move(asking);
    // The order matters: `_controller` is a member, so `self` must be tested first, as the pane
    // may have been destroyed while the dialog was open.
    if (!confirmed || !self || !_controller)
        co_return;
    QCoro::Task<bool> deleting = _controller->deleteRun();
    const bool deleted = co_await std::move(deleting);
    // The pane can also go away during the deletion, so `self` is tested again before `_handlers`
    // is read. The handler is called only if the deletion returned true and the pane still exists.
    if (deleted && self && _handlers.runDeleted)
        _handlers.runDeleted(view.id);
}

} // namespace orvex

#include "moc_checklist_run_pane.cpp"
