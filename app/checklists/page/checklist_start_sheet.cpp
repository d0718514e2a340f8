/*
 * Lets the user pick a ticker and a template or saved list, starts a run, and reports the result
 * through a modal overlay. ChecklistStartController holds all the state: the widgets call it, its
 * changed signal queues a refresh, and refresh reads everything back from it. The ticker field and
 * the footer live as long as the sheet, while the source and runs sections are emptied and built
 * again on each refresh. While a list is being edited, an inline editor replaces the form, and its
 * results go to the same controller.
 */
#include "app/checklists/page/checklist_start_sheet.h"

#include "app/checklists/checklist_start_controller.h"
#include "app/checklists/checklist_start_rules.h"
#include "app/checklists/page/checklist_editor.h"
#include "app/checklists/page/checklist_page_parts.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Glyphs of the application's icon font.
constexpr char32_t kCloseGlyph = 0xE5CD;
constexpr char32_t kLockGlyph = 0xE897;

// The prefixes "template:" and "list:" keep a template and a list with the same id apart. The
// chosen value goes to the controller's pick as is, so they must match what
// ChecklistStartSource::fromChoice reads.
QList<CompactDropdownItem> sourceItems(const ChecklistStartController &controller)
{
    QList<CompactDropdownItem> items {
        {QString(), QStringLiteral("Choose a list"), QString()},
        {QString(), QStringLiteral("Templates"), QStringLiteral("_group_templates"), false},
    };
    for (const ChecklistTemplate &entry : controller.templates())
        items.append({QStringLiteral("checklist-option-template-") + entry.id, entry.title,
            QStringLiteral("template:") + entry.id});
    items.append({QString(), QStringLiteral("Your lists"), QStringLiteral("_group_lists"), false});
    for (const ChecklistList &list : controller.lists())
        items.append({QStringLiteral("checklist-option-list-") + list.id, list.title,
            QStringLiteral("list:") + list.id});
    return items;
}

QWidget *existingRunRow(ChecklistStartController &controller, const ChecklistRunSummary &run)
{
    auto *box
        = checklistKeyed(new ChecklistBox({}), QStringLiteral("checklist-existing-run-") + run.id);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(checklistText(run.title, {13.5, 600}, &ink));
    texts->addWidget(checklistText(QStringLiteral("%1 · %2 / %3 answered · %4")
                                       .arg(run.symbol)
                                       .arg(run.answered)
                                       .arg(run.total)
                                       .arg(run.status),
        {12, 400}, &muted));
    row->addLayout(texts, 1);
    auto *open = checklistKeyed(new KitButton(KitButton::Kind::outlined, QStringLiteral("Open")),
        QStringLiteral("checklist-open-run-") + run.id);
    // Read once, when the row is built. It stays right because refresh builds the rows again after
    // each change of the controller.
    open->setEnabled(!controller.starting());
    // The lambda keeps its own copy of the id, since `run` is only a reference into the
    // controller's list. With the controller as context, the connection ends when either side is
    // destroyed.
    QObject::connect(open, &QAbstractButton::clicked, &controller,
        [&controller, id = run.id] { controller.openExistingRun(id); });
    row->addWidget(open, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

// Builds the parts that last and leaves _sourceSection and _runsSection empty; the refresh at the
// end fills them and sets what is enabled.
ChecklistStartSheet::ChecklistStartSheet(ChecklistStartController *controller,
    ChecklistEditorController::UnsavedHook unsaved, QWidget *parent)
    : QWidget(parent), _controller(controller), _unsaved(std::move(unsaved))
{
    // The sheet takes ownership, so the controller must be on the heap and goes away with the
    // sheet. The lambdas below that hold it by reference rely on this.
    controller->setParent(this);
    auto *outer = checklistColumn(this);
    _form = new QWidget;
    _form->setAccessibleName(QStringLiteral("Start checklist run"));
    outer->addWidget(_form);
    auto *root = checklistColumn(_form, {16, 14, 16, 12});
    ChecklistStartController &c = *controller;

    auto *title = new QHBoxLayout;
    title->addWidget(checklistText(QStringLiteral("Run checklist"), {15, 700}, &ink), 1);
    _close = checklistKeyed(
        new KitIconButton(kCloseGlyph, &muted), QStringLiteral("checklist-start-close"));
    _close->setToolTip(QStringLiteral("Close"));
    connect(_close, &QAbstractButton::clicked, this, &ChecklistStartSheet::closeRequested);
    title->addWidget(_close);
    root->addLayout(title);
    root->addSpacing(16);

    auto *content = new QWidget;
    auto *column = checklistColumn(content);
    _sourceSection = new QVBoxLayout;
    _sourceSection->setSpacing(0);
    column->addLayout(_sourceSection);
    column->addSpacing(16);
    // The field is created once, and refresh only enables or disables it. Its text is never
    // written back, so a redraw cannot disturb what the user is typing. The lock glyph is likewise
    // chosen just here.
    _ticker = checklistKeyed(new KitTextField({.label = QStringLiteral("Ticker"),
                                 .hint = QStringLiteral("KO"),
                                 .glyph = c.tickerLocked() ? kLockGlyph : char32_t(0)}),
        QStringLiteral("checklist-start-ticker"));
    _ticker->setText(c.ticker());
    // This is a hint to input methods such as on-screen keyboards; by itself it does not convert
    // what a physical keyboard types.
    _ticker->editor()->setInputMethodHints(Qt::ImhUppercaseOnly);
    connect(_ticker, &KitTextField::textEdited, &c, &ChecklistStartController::setTicker);
    connect(_ticker, &KitTextField::submitted, &c, &ChecklistStartController::start);
    column->addWidget(_ticker);
    column->addSpacing(6);
    column->addWidget(checklistText(QStringLiteral("One ticker per run. Saved lists stay "
                                                   "editable; each run keeps a dated snapshot."),
        {12.5, 400}, &muted));
    _runsSection = new QVBoxLayout;
    _runsSection->setSpacing(0);
    column->addLayout(_runsSection);
    column->addStretch(1);
    // Only the middle part scrolls and takes the spare height, so the title and the footer buttons
    // stay in view however many runs are listed.
    root->addWidget(checklistScrolled(content), 1);
    root->addSpacing(16);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->addStretch(1);
    _cancel = checklistKeyed(new KitButton(KitButton::Kind::text, QStringLiteral("Cancel")),
        QStringLiteral("checklist-start-cancel"));
    connect(_cancel, &QAbstractButton::clicked, this, &ChecklistStartSheet::closeRequested);
    footer->addWidget(_cancel);
    _submit = checklistKeyed(new KitButton(KitButton::Kind::filled, QStringLiteral("Start run")),
        QStringLiteral("checklist-start-submit"));
    connect(_submit, &QAbstractButton::clicked, &c, &ChecklistStartController::start);
    footer->addWidget(_submit);
    root->addLayout(footer);

    // Queued: a change often comes from a control that the redraw replaces.
    connect(controller, &ChecklistStartController::changed, this, &ChecklistStartSheet::refresh,
        Qt::QueuedConnection);
    // The queued connection reacts only to later changes, so the first state has to be drawn
    // directly.
    refresh();
}

void ChecklistStartSheet::showInlineEditor()
{
    ChecklistStartController &c = *_controller;
    // No id means a new list. The editor is then given an empty id, is told that it edits no
    // existing list, and is named "checklist-editor-new".
    const std::optional<QString> listId = c.editingListId();
    // _unsaved is passed on without being moved, because the editor can be opened several times in
    // one sheet.
    auto *editor = new ChecklistEditor(
        new ChecklistEditorController(c.api(), std::nullopt, listId.value_or(QString()), _unsaved),
        listId.has_value());
    editor->setObjectName(
        QStringLiteral("checklist-editor-") + listId.value_or(QStringLiteral("new")));
    connect(&editor->controller(), &ChecklistEditorController::saved, &c,
        &ChecklistStartController::listSaved);
    connect(&editor->controller(), &ChecklistEditorController::deleted, &c,
        &ChecklistStartController::listDeleted);
    // Closing only tells the controller. The editor is removed by the refresh that follows, once
    // editing() is false.
    connect(editor, &ChecklistEditor::closeRequested, &c, &ChecklistStartController::editorClosed);
    // The layout becomes responsible for placing the editor and makes the sheet its parent; it was
    // created without one.
    layout()->addWidget(editor);
    // A QPointer, so it turns null by itself after the deleteLater in refresh, and the next
    // editing session creates a new editor.
    _inlineEditor = editor;
}

void ChecklistStartSheet::refresh()
{
    // The null check on _inlineEditor keeps a redraw during editing from opening a second editor.
    // Removal uses deleteLater, which tolerates being called again before the deletion happens.
    ChecklistStartController &c = *_controller;
    // The editor takes the whole sheet while it is open.
    if (c.editing() && !_inlineEditor)
        showInlineEditor();
    else if (!c.editing() && _inlineEditor)
        _inlineEditor->deleteLater();
    // The form is hidden, not destroyed, so the typed ticker is still there when the editor
    // closes.
    _form->setVisible(!c.editing());
    // A start under way locks the controls here, the close and cancel buttons included, in step
    // with the dismissal rule in openChecklistStartSheet.
    const bool starting = c.starting();
    _close->setEnabled(!starting);
    _cancel->setEnabled(!starting);
    _submit->setEnabled(!c.catalogLoading() && !starting);
    _submit->setText(starting ? QStringLiteral("Starting…") : QStringLiteral("Start run"));
    _ticker->setEnabled(!c.tickerLocked() && !starting);

    // The picker has no update path: its items, shown choice and enabled state are fixed when it
    // is built, so it is replaced each time.
    clearChecklistLayout(_sourceSection);
    auto *picker = checklistKeyed(
        new CompactDropdown(sourceItems(c), QVariant(c.shownChoice()),
            [&c](const QVariant &value) { c.pick(value.toString()); },
            {.expanded = true,
                .decorationHint = QStringLiteral("Checklist template or saved list")}),
        QStringLiteral("checklist-start-choice"));
    picker->setEnabled(!c.catalogLoading() && !starting);
    _sourceSection->addWidget(picker);
    _sourceSection->addSpacing(10);
    auto *buttons = new QWidget;
    auto *flow = new FlowLayout(buttons, 10, 8);
    auto *create
        = checklistKeyed(new KitButton(KitButton::Kind::outlined, QStringLiteral("Create a list")),
            QStringLiteral("checklist-start-create-list"));
    create->setEnabled(!starting);
    connect(create, &QAbstractButton::clicked, &c, [&c] { c.openEditor(std::nullopt); });
    flow->addWidget(create);
    // Only a saved list can be edited. A template, or a choice from which no source can be read,
    // gets no edit button.
    if (const auto source = ChecklistStartSource::fromChoice(c.choice());
        source && source->isList) {
        auto *edit = checklistKeyed(
            new KitButton(KitButton::Kind::outlined, QStringLiteral("Edit selected list")),
            QStringLiteral("checklist-start-edit-list"));
        edit->setEnabled(!starting);
        // `source` ends with this block, so the id is copied into the lambda.
        connect(edit, &QAbstractButton::clicked, &c, [&c, id = source->id] { c.openEditor(id); });
        flow->addWidget(edit);
    }
    _sourceSection->addWidget(buttons);
    if (c.catalogLoading()) {
        _sourceSection->addSpacing(10);
        _sourceSection->addWidget(
            checklistKeyed(checklistText(QStringLiteral("Loading checklists…"), {13, 400}, &muted),
                QStringLiteral("checklist-start-loading")));
    }
    // Not an alternative to the loading line: both can show at once if the controller reports
    // both.
    if (!c.catalogError().isEmpty()) {
        _sourceSection->addSpacing(10);
        _sourceSection->addWidget(
            checklistKeyed(checklistText(c.catalogError(), {13, 400}, &negative),
                QStringLiteral("checklist-start-catalog-error")));
    }

    clearChecklistLayout(_runsSection);
    if (c.runsLoading()) {
        _runsSection->addSpacing(12);
        _runsSection->addWidget(checklistKeyed(
            checklistText(QStringLiteral("Checking existing runs…"), {12.5, 400}, &muted),
            QStringLiteral("checklist-start-runs-loading")));
    }
    if (!c.existingRuns().isEmpty()) {
        _runsSection->addSpacing(16);
        // Uses the symbol the controller keeps with the runs, not the text of the ticker field,
        // which may have changed since.
        _runsSection->addWidget(checklistText(
            QStringLiteral("Existing runs for ") + c.runsSymbol(), {13.5, 600}, &ink));
        _runsSection->addSpacing(8);
        for (const ChecklistRunSummary &run : c.existingRuns()) {
            _runsSection->addWidget(existingRunRow(c, run));
            _runsSection->addSpacing(8);
        }
    }
    // The error box comes last, below the existing runs, and is gone on the next refresh after the
    // error is cleared.
    if (!c.error().isEmpty()) {
        _runsSection->addSpacing(12);
        auto *box
            = checklistKeyed(new ChecklistBox({.fill = &errorSurface, .border = &errorBorder}),
                QStringLiteral("checklist-start-error"));
        checklistColumn(box, {12, 10, 12, 10})
            ->addWidget(checklistText(c.error(), {13, 400}, &negative));
        _runsSection->addWidget(box);
    }
}

ModalOverlay *openChecklistStartSheet(QWidget *context, OrvexApi &api, const QString &symbol,
    ChecklistStartSheetOptions options,
    std::function<void(const ChecklistStartOutcome &)> onOutcome)
{
    // Has no parent yet; the sheet adopts it in its constructor two statements below. `options`
    // was passed by value, so its parts can be moved out.
    auto *controller = new ChecklistStartController(
        api, symbol, std::move(options.initialTemplates), std::move(options.initialLists));
    auto *card = new DialogCard(6);
    auto *sheet = new ChecklistStartSheet(controller, std::move(options.unsaved));
    checklistColumn(card)->addWidget(sheet);
    auto *overlay = new ModalOverlay(context, card, 680);
    // Centres the card, with at least 32 pixels left and right and 24 above and below. A 1280 by
    // 900 area gives 680 by 780 at (300, 60); 600 by 700 gives 536 by 652 at (32, 24).
    overlay->setPlacement([](QSize size) {
        const int width = std::min(680, size.width() - 64);
        const int height = std::min(780, size.height() - 48);
        return QRect((size.width() - width) / 2, (size.height() - height) / 2, width, height);
    });
    // Refused while starting: the run the server may be creating must reach the host.
    const auto dismiss = [overlay, controller] {
        if (!controller->starting())
            overlay->finish(ModalOverlay::dismissed);
    };
    // The overlay's own dismissal and the sheet's two close buttons share one handler, so neither
    // way gets round the starting check.
    overlay->setDismissHandler(dismiss);
    QObject::connect(sheet, &ChecklistStartSheet::closeRequested, overlay, dismiss);
    // Calling an empty std::function throws, so the signal is connected only when the host gave a
    // callback.
    if (options.onListsChanged)
        QObject::connect(
            controller, &ChecklistStartController::listsChanged, overlay, options.onListsChanged);
    QObject::connect(controller, &ChecklistStartController::started, overlay,
        [overlay, onOutcome](const ChecklistRunView &run, bool created) {
            // The host gets the outcome before the overlay finishes, so it knows about the run by
            // the time it handles the end of the sheet.
            onOutcome({run, std::nullopt, created});
            overlay->finish(1);
        });
    QObject::connect(controller, &ChecklistStartController::openRunRequested, overlay,
        [overlay, onOutcome](const QString &runId) {
            // Only the id is passed on here. The host has to open the run itself, whereas a
            // started run arrives with its full view.
            onOutcome({std::nullopt, runId, false});
            overlay->finish(1);
        });
    return overlay;
}

} // namespace orvex

#include "moc_checklist_start_sheet.cpp"
