/*
 * Builds the form for editing one checklist list: a title, a card per question, and buttons to
 * add, save, delete and close. The ChecklistEditorController holds the drafts; widgets write user
 * input into it and are filled from it. Its changed signal rebuilds the question cards, whereas
 * textsChanged refreshes just the fixed widgets around them. Cards address their draft by
 * position, so a change in the number or order of questions needs a rebuild. A function at the end
 * puts the editor into a modal overlay and wires saving, deleting and closing to it.
 */
#include "app/checklists/page/checklist_editor.h"

#include "app/checklists/checklist_vocabulary.h"
#include "app/checklists/page/checklist_page_parts.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The prefix goes into the item's first key, while the last part keeps the bare key. With an empty
// prefix the two are equal.
QList<CompactDropdownItem> choiceItems(const ChecklistChoices &choices, const QString &keyPrefix)
{
    QList<CompactDropdownItem> items;
    for (const auto &[key, label] : choices)
        items.append({keyPrefix + key, label, key});
    return items;
}

KitButton *textButton(const QString &label, const QString &key, bool enabled)
{
    auto *button = checklistKeyed(new KitButton(KitButton::Kind::text, label), key);
    button->setEnabled(enabled);
    return button;
}

// The state is set before the caller connects toggled, so building a box is not mistaken for an
// edit by the user.
QCheckBox *checkBox(const QString &text, const QString &key, bool checked, bool enabled)
{
    auto *box = checklistKeyed(new QCheckBox(text), key);
    box->setChecked(checked);
    box->setEnabled(enabled);
    return box;
}

} // namespace

// Creates the fixed widgets once and leaves their changing texts and enabled states to refresh(),
// which is why those widgets are members. The cards are left to rebuildCards().
ChecklistEditor::ChecklistEditor(
    ChecklistEditorController *controller, bool editingExisting, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    // The editor takes ownership, so the controller lives as long as the form and goes with it.
    controller->setParent(this);
    setAccessibleName(QStringLiteral("Checklist list editor"));
    ChecklistEditorController &c = *controller;
    auto *root = checklistColumn(this, {16, 14, 16, 12});

    auto *heading = new QHBoxLayout;
    heading->addWidget(checklistText(editingExisting ? QStringLiteral("Edit checklist list")
                                                     : QStringLiteral("Create a checklist list"),
                           {15, 700}, &ink),
        1);
    _close
        = checklistKeyed(new KitButton(KitButton::Kind::outlined, QStringLiteral("Close editor")),
            QStringLiteral("checklist-editor-close"));
    connect(_close, &QAbstractButton::clicked, this, &ChecklistEditor::closeRequested);
    heading->addWidget(_close);
    root->addLayout(heading);
    root->addSpacing(8);
    root->addWidget(checklistText(QStringLiteral("List edits apply to future runs. Saved answers "
                                                 "keep their original questions and evidence."),
        {13, 400}, &muted));
    root->addSpacing(4);
    root->addWidget(checklistText(
        QStringLiteral("Use {TICKER} for the symbol and {COMPANY} for the company name."),
        {13, 400}, &muted));
    _loading = checklistKeyed(checklistText(QStringLiteral("Loading list…"), {13, 400}, &muted),
        QStringLiteral("checklist-editor-loading"));
    _loading->setContentsMargins(0, 12, 0, 0);
    root->addWidget(_loading);
    // The outer widget carries the top margin, so hiding it removes the gap together with the
    // frame.
    _errorBox = new QWidget;
    auto *errorFrame = new ChecklistBox({.fill = &errorSurface, .border = &errorBorder});
    checklistColumn(_errorBox, {0, 12, 0, 0})->addWidget(errorFrame);
    _error = checklistKeyed(
        checklistText({}, {13, 400}, &negative), QStringLiteral("checklist-editor-error"));
    checklistColumn(errorFrame, {12, 10, 12, 10})->addWidget(_error);
    root->addWidget(_errorBox);
    root->addSpacing(16);

    auto *content = new QWidget;
    auto *column = checklistColumn(content);
    _title = checklistKeyed(new KitTextField({.label = QStringLiteral("List name")}),
        QStringLiteral("checklist-editor-title"));
    // Input goes straight to the controller, and the form learns of the effect through the
    // controller's signals.
    connect(_title, &KitTextField::textEdited, &c, &ChecklistEditorController::setTitle);
    column->addWidget(_title);
    column->addSpacing(16);
    // Reserved for what rebuildCards() puts in, as that method clears this layout before each
    // redraw.
    _cards = new QVBoxLayout;
    _cards->setSpacing(0);
    column->addLayout(_cards);
    // Takes the spare height, so a few cards stay at the top of the scroll area.
    column->addStretch(1);
    root->addWidget(checklistScrolled(content), 1);
    root->addSpacing(16);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    _add = checklistKeyed(new KitButton(KitButton::Kind::outlined, QStringLiteral("Add question")),
        QStringLiteral("checklist-editor-add-question"));
    connect(_add, &QAbstractButton::clicked, &c, &ChecklistEditorController::addQuestion);
    footer->addWidget(_add);
    _count = checklistKeyed(
        new StyledText({}, {12, 400}, &muted), QStringLiteral("checklist-editor-question-count"));
    footer->addWidget(_count);
    footer->addStretch(1);
    auto *remove = new KitButton(KitButton::Kind::outlined, QStringLiteral("Delete list"));
    remove->setForeground(&negative);
    _delete = checklistKeyed(remove, QStringLiteral("checklist-editor-delete"));
    connect(_delete, &QAbstractButton::clicked, this, &ChecklistEditor::confirmDelete);
    footer->addWidget(_delete);
    _save = checklistKeyed(new KitButton(KitButton::Kind::filled, QStringLiteral("Save list")),
        QStringLiteral("checklist-editor-save"));
    connect(_save, &QAbstractButton::clicked, &c, &ChecklistEditorController::save);
    footer->addWidget(_save);
    root->addLayout(footer);

    // Queued: a change often comes from a control that the redraw replaces.
    connect(controller, &ChecklistEditorController::changed, this, &ChecklistEditor::rebuildCards,
        Qt::QueuedConnection);
    // This kind of update leaves the question cards, and a cursor inside them, alone.
    connect(controller, &ChecklistEditorController::textsChanged, this, &ChecklistEditor::refresh);
    // Called directly, because the connections above do not report the state the controller
    // already has.
    rebuildCards();
}

// Copies the controller's state into the fixed widgets and creates none, so it can run after each
// text change.
void ChecklistEditor::refresh()
{
    const ChecklistEditorController &c = *_controller;
    const bool busy = c.busy();
    // Closing stays possible while a list loads, but not while a save is running.
    _close->setEnabled(!c.saving());
    _loading->setVisible(c.loading());
    _errorBox->setVisible(!c.error().isEmpty());
    _error->setText(c.error());
    _title->setText(c.title());
    _title->setEnabled(!busy);
    // The button goes off once the number of drafts reaches maxChecklistQuestions.
    _add->setEnabled(!busy && c.drafts().size() < maxChecklistQuestions);
    // The limit in this text is written out, so it has to change together with
    // maxChecklistQuestions.
    _count->setText(QStringLiteral("%1 / 50 questions").arg(c.drafts().size()));
    // Without an editing id there is no stored list to delete, so the button is hidden.
    _delete->setVisible(c.editingId().has_value());
    _delete->setEnabled(!busy);
    _save->setEnabled(!busy);
    _save->setText(c.saving() ? QStringLiteral("Saving…") : QStringLiteral("Save list"));
}

// Throws the cards away and builds them anew from the current drafts. Cards are not reused,
// because their numbers, keys, move buttons and handlers depend on the position.
void ChecklistEditor::rebuildCards()
{
    refresh();
    clearChecklistLayout(_cards);
    const ChecklistEditorController &c = *_controller;
    for (qsizetype position = 0; position < c.drafts().size(); ++position) {
        _cards->addWidget(questionCard(position));
        _cards->addSpacing(14);
    }
    // While a list is loading, having no drafts says nothing about its content, so the hint waits
    // until loading has ended.
    if (c.drafts().isEmpty() && !c.loading()) {
        _cards->addSpacing(12);
        _cards->addWidget(checklistText(QStringLiteral("Add questions before running this list. "
                                                       "You can save an empty list and finish it "
                                                       "later."),
            {13, 400}, &muted));
        _cards->addSpacing(12);
    }
    showChecklistLayout(_cards);
}

// Builds the card from a copy of the draft as it is now. The handlers remember the position and
// not the question, so the card is valid until the order or number of questions changes and the
// rebuild replaces it. The position must be a valid index, as it is not checked here.
QWidget *ChecklistEditor::questionCard(qsizetype position)
{
    ChecklistEditorController &c = *_controller;
    const ChecklistQuestionDraft draft = c.drafts()[position];
    const bool enabled = !c.busy();
    // Shown numbers and widget keys count from one: position 0 gives "Question 1" and
    // checklist-question-card-1.
    const QString n = QString::number(position + 1);
    // Captures n by reference and so is for use during this call. The handlers outlive the call,
    // so they capture the position or a copy of change by value.
    const auto key = [&n](const char *name) { return QLatin1String(name) + n; };
    // Each control changes its own draft as it stands when the user acts.
    const auto change = [&c, position](auto edit) {
        // As the rebuild is queued, an old card can still receive input after the list got
        // shorter: with two drafts left, position 2 is ignored.
        if (position >= c.drafts().size())
            return;
        // Starts from the latest draft and not from the copy the card was built with, so edits
        // made through the card's other controls are kept. setDraft then gets the whole draft
        // back.
        ChecklistQuestionDraft next = c.drafts()[position];
        edit(next);
        c.setDraft(position, next);
    };

    auto *card = checklistKeyed(new ChecklistBox({}), key("checklist-question-card-"));
    auto *column = checklistColumn(card, {16, 16, 16, 16});
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(checklistText(QStringLiteral("Question ") + n, {15, 600}, &ink), 1);
    // The first card cannot move up and the last cannot move down, so the neighbour index passed
    // to moveQuestion lies within the list the card was built for.
    auto *up = textButton(
        QStringLiteral("Move up"), key("checklist-question-move-up-"), enabled && position > 0);
    // The controller is the receiver, so the connection ends when it is destroyed.
    connect(up, &QAbstractButton::clicked, &c,
        [&c, position] { c.moveQuestion(position, position - 1); });
    auto *down = textButton(QStringLiteral("Move down"), key("checklist-question-move-down-"),
        enabled && position + 1 < c.drafts().size());
    connect(down, &QAbstractButton::clicked, &c,
        [&c, position] { c.moveQuestion(position, position + 1); });
    auto *remove = textButton(QStringLiteral("Remove"), key("checklist-question-remove-"), enabled);
    connect(remove, &QAbstractButton::clicked, &c, [&c, position] { c.removeQuestion(position); });
    for (QWidget *button :
        {static_cast<QWidget *>(up), static_cast<QWidget *>(down), static_cast<QWidget *>(remove)})
        header->addWidget(button);
    column->addLayout(header);

    auto *text = checklistKeyed(
        new KitTextField(
            {.label = QStringLiteral("Question ") + n, .multiLine = true, .visibleLines = 3}),
        key("checklist-question-text-"));
    text->setText(draft.text);
    text->setEnabled(enabled);
    connect(text, &KitTextField::textEdited, &c, [change](const QString &value) {
        change([&](ChecklistQuestionDraft &next) { next.text = value; });
    });
    column->addWidget(text);
    // Built once and shared by the cards. The first part of each pair is the key, the second the
    // text shown.
    static const ChecklistChoices kinds {{QStringLiteral("fact"), QStringLiteral("Fact")},
        {QStringLiteral("judgment"), QStringLiteral("Judgment")}};
    auto *kind = checklistKeyed(
        new CompactDropdown(choiceItems(kinds, {}), QVariant(draft.kind),
            [change](const QVariant &value) {
                change([&](ChecklistQuestionDraft &next) { next.kind = value.toString(); });
            },
            {.decorationHint = QStringLiteral("Question kind ") + n}),
        key("checklist-question-kind-"));
    kind->setEnabled(enabled);
    column->addWidget(kind);
    auto *standard = checklistKeyed(
        new KitTextField(
            {.label = QStringLiteral("Pass standard ") + n, .multiLine = true, .visibleLines = 2}),
        key("checklist-question-qualitative-"));
    standard->setText(draft.passStandard);
    standard->setEnabled(enabled);
    connect(standard, &KitTextField::textEdited, &c, [change](const QString &value) {
        change([&](ChecklistQuestionDraft &next) { next.passStandard = value; });
    });
    column->addWidget(standard);
    auto *human = checkBox(QStringLiteral("Require my verdict for this question"),
        key("checklist-question-human-pass-"), draft.humanPassOnly, enabled);
    connect(human, &QCheckBox::toggled, &c, [change](bool on) {
        change([&](ChecklistQuestionDraft &next) { next.humanPassOnly = on; });
    });
    column->addWidget(human);

    column->addWidget(
        checklistText(QStringLiteral("Numeric pass rule and preferred evidence"), {13, 600}, &ink));
    // The first entry has an empty value and stands for having no metric.
    QList<CompactDropdownItem> metrics {{QString(), QStringLiteral("No numeric rule"), QString()}};
    metrics += choiceItems(checklistMetrics(), {});
    const QString metric = draft.metric.value_or(QString());
    // A draft without a metric, or with one that is not in the list, is shown as the empty entry.
    // This affects the display alone; an unlisted metric stays in the draft until the user makes a
    // choice.
    const bool knownMetric = std::ranges::any_of(
        checklistMetrics(), [&](const auto &entry) { return entry.first == metric; });
    auto *metricPicker = checklistKeyed(
        new CompactDropdown(metrics, QVariant(knownMetric ? metric : QString()),
            [&c, position](const QVariant &value) {
                // withMetric makes the next draft here in place of a plain field write, behind the
                // same position check as the other controls. The empty entry reaches it as an
                // empty string.
                if (position < c.drafts().size())
                    c.setDraft(position, c.drafts()[position].withMetric(value.toString()));
            },
            {.decorationHint = QStringLiteral("Metric ") + n}),
        key("checklist-question-metric-"));
    metricPicker->setEnabled(enabled);
    column->addWidget(metricPicker);
    // The row depends on the draft having a metric and not on the picker's entry, so it also
    // appears for an unlisted one. It comes or goes with a rebuild, since refresh() does not touch
    // the cards.
    if (draft.metric) {
        auto *rule = new QHBoxLayout;
        rule->setSpacing(12);
        auto *op = checklistKeyed(
            new CompactDropdown(choiceItems(checklistOperators(), {}), QVariant(draft.op),
                [change](const QVariant &value) {
                    change([&](ChecklistQuestionDraft &next) { next.op = value.toString(); });
                },
                {.decorationHint = QStringLiteral("Comparison ") + n}),
            key("checklist-question-op-"));
        op->setEnabled(enabled);
        rule->addWidget(op, 1);
        auto *threshold
            = checklistKeyed(new KitTextField({.label = QStringLiteral("Threshold ") + n}),
                key("checklist-question-threshold-"));
        threshold->setText(draft.threshold);
        threshold->setEnabled(enabled);
        // The hint suggests a keyboard to the input method and is no validation. The draft takes
        // the threshold as text, so an unfinished entry such as a lone minus sign can be held
        // while typing.
        threshold->editor()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(threshold, &KitTextField::textEdited, &c, [change](const QString &value) {
            change([&](ChecklistQuestionDraft &next) { next.threshold = value; });
        });
        rule->addWidget(threshold, 1);
        auto *periods
            = checklistKeyed(new KitTextField({.label = QStringLiteral("Fiscal periods ") + n,
                                 .hint = QStringLiteral("Latest period")}),
                key("checklist-question-periods-"));
        periods->setText(draft.periods);
        periods->setEnabled(enabled);
        // Also a hint and not a check: the periods go into the draft as text.
        periods->editor()->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(periods, &KitTextField::textEdited, &c, [change](const QString &value) {
            change([&](ChecklistQuestionDraft &next) { next.periods = value; });
        });
        rule->addWidget(periods, 1);
        column->addLayout(rule);
    }
    column->addWidget(checklistText(QStringLiteral("Preferred evidence"), {12, 600}, &ink));
    auto *evidence = new QWidget;
    auto *flow = new FlowLayout(evidence, 12, 4);
    for (const auto &entry : checklistEvidenceTools()) {
        // Copied so that the handler below keeps its own key after the loop has moved on.
        const QString tool = entry.first;
        const QString label = entry.second;
        // The key joins the question number and the tool, so the boxes stay distinct across cards:
        // question 2 with a tool named x gives checklist-question-evidence-2-x.
        auto *box = checkBox(label, key("checklist-question-evidence-") + u'-' + tool,
            draft.evidence.contains(tool), enabled);
        connect(box, &QCheckBox::toggled, &c, [change, tool](bool on) {
            // withEvidence returns the changed draft, so the result has to be assigned to take
            // effect.
            change([&](ChecklistQuestionDraft &next) { next = next.withEvidence(tool, on); });
        });
        flow->addWidget(box);
    }
    column->addWidget(evidence);
    return card;
}

void ChecklistEditor::confirmDelete()
{
    // refresh() disables or hides the button in the same cases, but this check does not rely on a
    // redraw having taken place.
    if (_controller->busy() || !_controller->editingId())
        return;
    // The answer arrives later, and the controller may be gone by then.
    QPointer<ChecklistEditorController> controller(_controller);
    ModalOverlay *confirmation
        = openConfirmationDialog(this, QStringLiteral("Delete checklist list?"),
            QStringLiteral("Future runs cannot use this list. Saved runs keep their original "
                           "questions and evidence."),
            QStringLiteral("Delete"), {.icon = 0xe872, .isDestructive = true});
    connect(confirmation, &ModalOverlay::finished, this, [controller](int answer) {
        // The answer 1 confirms; other answers leave the list alone.
        if (controller && answer == 1)
            controller->deleteList();
    });
}

// Creates the controller, editor, card and overlay, connects them and returns the overlay without
// waiting for a result. The overlay finishes with 1 after a save or a delete and with dismissed on
// close. onSaved and onDeleted are called without a check, so both must hold a function.
ModalOverlay *openChecklistEditorDialog(QWidget *context, OrvexApi &api,
    const std::optional<ChecklistList> &loaded, const QString &listId,
    ChecklistEditorController::UnsavedHook unsaved,
    std::function<void(const ChecklistList &)> onSaved,
    std::function<void(const QString &)> onDeleted)
{
    auto *controller = new ChecklistEditorController(api, loaded, listId, std::move(unsaved));
    // An id from either source marks the list as existing. This decides the heading; whether
    // deleting is offered follows from the controller's editing id.
    const bool existing
        = !listId.trimmed().isEmpty() || (loaded && !loaded->id.trimmed().isEmpty());
    auto *card = new DialogCard(6);
    auto *editor = new ChecklistEditor(controller, existing);
    checklistColumn(card)->addWidget(editor);
    auto *overlay = new ModalOverlay(context, card, 780);
    // Centres the card and keeps at least 32 pixels free at each side and 24 above and below. For
    // 1200 by 700 the width is min(780, 1136) = 780 and the height min(820, 652) = 652, placed at
    // x 210 and y 24.
    overlay->setPlacement([](QSize size) {
        const int width = std::min(780, size.width() - 64);
        const int height = std::min(820, size.height() - 48);
        return QRect((size.width() - width) / 2, (size.height() - height) / 2, width, height);
    });
    // The overlay is the receiver in these connections, so the handlers end with it.
    QObject::connect(editor, &ChecklistEditor::closeRequested, overlay,
        [overlay] { overlay->finish(ModalOverlay::dismissed); });
    QObject::connect(controller, &ChecklistEditorController::saved, overlay,
        [overlay, onSaved](const ChecklistList &list) {
            // The caller gets the list before the overlay finishes, so handlers of the finish can
            // already rely on it having been passed on.
            onSaved(list);
            overlay->finish(1);
        });
    QObject::connect(controller, &ChecklistEditorController::deleted, overlay,
        [overlay, onDeleted](const QString &id) {
            onDeleted(id);
            overlay->finish(1);
        });
    return overlay;
}

} // namespace orvex

#include "moc_checklist_editor.cpp"
