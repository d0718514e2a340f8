/*
 * Shows one question of a run as a card: status, question text, live progress, answer, evidence
 * cells, assessment and researcher actions. refreshChecklistCards() hands a card its model;
 * setModel() compares it with the last one and either rebuilds the frame or updates just the
 * status, progress, cells or answer that changed. The answer's links depend on the anchors of the
 * cells, so rebuildCells() must run before showAnswer(). Taps go out through the handlers, each of
 * which may be unset.
 */
#include "app/checklists/page/checklist_question_card.h"

#include "app/checklists/checklist_run_controller.h"
#include "app/checklists/checklist_vocabulary.h"
#include "app/checklists/page/checklist_page_parts.h"
#include "app/ui/box_painting.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/notice.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace orvex {

namespace {

ColorGetter statusColor(const QString &status)
{
    if (status == u"completed")
        return &positive;
    if (status == u"failed")
        return &negative;
    return &muted;
}

QString capitalized(const QString &word)
{
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

// The parts of a card that a streamed token, a live cell or the answer starting to stream
// leave alone.
bool sameFrame(const ChecklistCardModel &a, const ChecklistCardModel &b)
{
    // `content` and `live` are not compared, since setModel() updates them in place. A change in
    // any field listed here deletes and remakes the card's widgets, apart from the answer view.
    return a.runId == b.runId && a.item == b.item && a.itemActions == b.itemActions
        && a.working == b.working;
}

// Why the assessment is what it is: open at first, folded by its heading.
class ReasonsBox : public ChecklistBox {
public:
    ReasonsBox(qint64 ordinal, const QString &gradeReason, const QString &verdictReason)
        : ChecklistBox({nullptr, &line, 4, 1})
    {
        setObjectName(QStringLiteral("checklist-reasons-%1").arg(ordinal));
        auto *column = checklistColumn(this, QMargins(10, 8, 10, 8));
        auto *heading = new ChecklistBox({nullptr, nullptr, 0, 0});
        heading->setObjectName(QStringLiteral("checklist-reasons-toggle-%1").arg(ordinal));
        heading->setTappable(true);
        auto *headingRow = new QHBoxLayout(heading);
        headingRow->setContentsMargins(0, 0, 0, 0);
        headingRow->setSpacing(4);
        _chevron = new QLabel;
        _chevron->setFont(materialIconFont(16));
        headingRow->addWidget(_chevron);
        headingRow->addWidget(
            new StyledText(QStringLiteral("Why this assessment?"), {12.5, 600}, &ink), 1);
        column->addWidget(heading);
        _body = new QWidget;
        auto *body = checklistColumn(_body, QMargins(0, 6, 0, 0));
        body->addWidget(checklistText(
            QStringLiteral("Proposed grade: ") + checklistReasonLabel(gradeReason), {12}, &ink));
        body->addSpacing(4);
        body->addWidget(checklistText(
            QStringLiteral("Proposed verdict: ") + checklistReasonLabel(verdictReason), {12},
            &ink));
        column->addWidget(_body);
        // The body's own visibility is the fold state; no separate flag has to be kept in step
        // with it.
        QObject::connect(
            heading, &ChecklistBox::clicked, this, [this] { setOpen(!_body->isVisible()); });
        setOpen(true);
    }

private:
    void setOpen(bool open)
    {
        _body->setVisible(open);
        _chevron->setText(materialGlyph(open ? 0xE5CF : 0xE5CC));
    }
    QLabel *_chevron;
    QWidget *_body;
};

} // namespace

// The card has no content until the first setModel(): the methods that build or update it read
// `_model`, which is filled there.
ChecklistQuestionCard::ChecklistQuestionCard(
    ChecklistCardHandlers handlers, Clock &clock, QWidget *parent)
    : QWidget(parent), _handlers(std::move(handlers)), _clock(clock)
{
    // A card that grows with its streamed answer paints only its new part and its bottom edge.
    setAttribute(Qt::WA_StaticContents);
    _column = checklistGrowingColumn(this, QMargins(14, 12, 14, 14));
}

void ChecklistQuestionCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width moves the right edge, and static contents would leave the old edge on screen, so
    // the whole card is painted again.
    if (event->oldSize().width() != width()) {
        update();
        return;
    }
    // The rounded edge that closed the card before.
    constexpr int kEdge = 6;
    // Growing from 200 to 260 repaints rows 194 to 199, where the old rounded edge was; shrinking
    // from 260 to 200 repaints the same rows, where the new edge now is.
    const int bottom = std::min(event->oldSize().height(), height());
    update(0, bottom - kEdge, width(), kEdge);
}

void ChecklistQuestionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardDecoration(painter, QRectF(rect()));
}

void ChecklistQuestionCard::setModel(
    const ChecklistCardModel &model, const std::optional<ChecklistCitationSelection> &selection)
{
    // The new model is stored before anything is rebuilt, because the methods called below read
    // `_model`, not the argument.
    const std::optional<ChecklistCardModel> old = std::exchange(_model, model);
    _selection = selection;
    if (!old || !sameFrame(*old, model)) {
        rebuildFrame();
        return;
    }
    const ChecklistCardContent &before = old->content;
    const ChecklistCardContent &now = model.content;
    if (before.status != now.status) {
        _status->setText(now.status);
        _status->setColor(statusColor(now.status));
    }
    if (before.activity != now.activity) {
        _activity->setText(now.activity);
        _activity->setVisible(!now.activity.isEmpty());
    }
    // New cells bring new anchors, against which the answer is prepared, so the answer is shown
    // again even if its text is the same.
    if (before.cells != now.cells) {
        rebuildCells();
        showAnswer();
    } else if (before.answer != now.answer || old->live != model.live) {
        // When streaming ends the text may be unchanged, yet it must still go through the final
        // path of showAnswer().
        showAnswer();
    }
    // Cells just rebuilt already carry the selection and return early from this; for cells that
    // were kept it moves the highlight.
    applySelection();
}

void ChecklistQuestionCard::rebuildFrame()
{
    ++_rebuilds;
    // The answer view stays: a streamed answer that completes keeps its laid-out lines until
    // the final text replaces them, and the view is not made again.
    if (_answer)
        _column->removeWidget(_answer);
    // Deletes the widgets still in the column, so `_status`, `_activity`, `_cellsBox` and
    // `_cellsColumn` must not be used until they are set again below. The answer view escapes
    // because it was taken out first.
    clearChecklistLayout(_column);
    _cells.clear();
    const ChecklistCardModel &model = *_model;
    const ChecklistItem &item = model.item;
    const qint64 ordinal = item.ordinal;
    setObjectName(QStringLiteral("checklist-question-%1").arg(ordinal));

    auto *headRow = new QWidget;
    auto *head = new FlowLayout(headRow, 10, 6, Qt::AlignLeft | Qt::AlignVCenter);
    head->setContentsMargins(0, 0, 0, 0);
    // Any kind other than `fact` is labelled a judgment.
    head->addWidget(checklistChip(
        item.question.kind == u"fact" ? QStringLiteral("Fact") : QStringLiteral("Judgment"),
        {11, 700}, &accent, {&faintTeal, nullptr, 5, 0}, QMargins(7, 3, 7, 3)));
    head->addWidget(new StyledText(QStringLiteral("Q%1").arg(ordinal), {12.5, 700}, &muted));
    _status = new StyledText(model.content.status, {12, 600}, statusColor(model.content.status));
    _status->setObjectName(QStringLiteral("checklist-question-status-%1").arg(ordinal));
    head->addWidget(_status);
    _column->addWidget(headRow);
    _column->addSpacing(8);
    _column->addWidget(checklistText(item.resolvedText, {15, 600, 0, 1.35}, &ink));

    _activity = checklistText(model.content.activity, {12.5}, &muted);
    _activity->setObjectName(QStringLiteral("checklist-live-progress-%1").arg(ordinal));
    // The explicit call matters for an empty line: without it showChecklistLayout() would show the
    // widget.
    _activity->setVisible(!model.content.activity.isEmpty());
    _column->addSpacing(6);
    _column->addWidget(_activity);

    // Made once and kept over later rebuilds. Its callbacks look up `_blurb` and `_handlers` when
    // tapped, so they follow the current model. `model.live` here is only the starting state;
    // showAnswer() passes on each later one.
    if (!_answer) {
        _answer = new ResearchMarkdown(
            QString(),
            [this](const QString &reference) {
                if (const auto index = checklistBlurbLinkIndex(reference))
                    tapAnswerLink(*index);
            },
            [this](const QString &symbol) {
                if (_handlers.openStock)
                    _handlers.openStock(symbol);
            },
            model.live, {}, _clock);
    }
    _answer->setObjectName(QStringLiteral("checklist-blurb-%1").arg(ordinal));
    _column->addWidget(_answer);

    _cellsBox = new QWidget;
    // The gap above the cells is a margin inside the box, so it vanishes with the box when there
    // are no cells.
    _cellsColumn = checklistColumn(_cellsBox, QMargins(0, 12, 0, 0));
    _column->addWidget(_cellsBox);
    rebuildCells();
    showAnswer();

    _column->addSpacing(14);
    _column->addWidget(assessmentPanel());
    if (item.error && !item.error->trimmed().isEmpty()) {
        _column->addSpacing(10);
        _column->addWidget(checklistKeyed(new Notice(*item.error, NoticeTone::error),
            QStringLiteral("checklist-item-error-%1").arg(ordinal)));
    }
    // A question in any other state gets no actions, and neither does one whose model has
    // `itemActions` off.
    if (model.itemActions && (item.status == u"failed" || item.status == u"completed")) {
        _column->addSpacing(12);
        _column->addWidget(itemActions());
    }
    showChecklistLayout(_column);
    applySelection();
}

void ChecklistQuestionCard::showAnswer()
{
    const ChecklistCardModel &model = *_model;
    _answer->setVisible(!model.content.answer.isEmpty());
    if (!model.live) {
        // The links in `_blurb` and the text in the view come from the same prepare() call, so the
        // index in a tapped reference fits `_blurb.links`.
        _blurb = _blurbStream.prepare(model.content.answer, _anchors, false);
        _answer->setData(_blurb.markdown, false);
        return;
    }
    // A streamed answer is prepared when the view takes it, not at every token; its links are
    // then those of the text shown.
    _answer->setStreamedData([this] {
        // Reads `_model` when the view asks, not when the token came: if five tokens arrive before
        // that, one prepare() call sees the text with all five.
        _blurb = _blurbStream.prepare(_model->content.answer, _anchors, true);
        return _blurb.markdown;
    });
}

void ChecklistQuestionCard::rebuildCells()
{
    clearChecklistLayout(_cellsColumn);
    // The cells it points to were deleted with the layout's widgets just above.
    _cells.clear();
    const ChecklistCardModel &model = *_model;
    const QList<ChecklistCell> &cells = model.content.cells;
    // The answer's citations name these cells: a streamed token leaves both alone.
    _anchors = checklistAnchorMap(model.runId, model.item.ordinal, cells);
    _cellsBox->setVisible(!cells.isEmpty());
    for (int index = 0; index < cells.size(); ++index) {
        // Anchors are numbered from 1, so the cell at index 0 gets 1.
        const QString anchor = checklistAnchorId(model.runId, model.item.ordinal, index + 1);
        const bool selected = _selection && _selection->anchorId == anchor;
        // Each new cell starts unfolded, so a fold made by the reader lasts only until the cells
        // are rebuilt. The serial goes to the selected cell alone, which then takes the focus and
        // scrolls into view.
        auto *cell = new ChecklistEvidenceCell(
            cells[index], anchor, selected ? std::optional(_selection->serial) : std::nullopt,
            selected, true,
            [this, anchor] {
                if (_handlers.clearCitation)
                    _handlers.clearCitation(anchor);
            },
            _handlers.openUrl);
        cell->setObjectName(QStringLiteral("checklist-cell-") + anchor);
        if (index > 0)
            _cellsColumn->addSpacing(8);
        _cellsColumn->addWidget(cell);
        _cells.insert(anchor, cell);
    }
    showChecklistLayout(_cellsColumn);
}

void ChecklistQuestionCard::applySelection()
{
    // Goes over all cells because the one losing the selection must be told too. If the selection
    // moves from cell 1 to cell 3, those two are rebuilt and the others return early from
    // setSelection().
    for (auto it = _cells.begin(); it != _cells.end(); ++it) {
        const bool selected = _selection && _selection->anchorId == it.key();
        it.value()->setSelection(
            selected ? std::optional(_selection->serial) : std::nullopt, selected);
    }
}

void ChecklistQuestionCard::tapAnswerLink(qsizetype index)
{
    // The index is parsed from a reference in the answer text, so it is checked against the links
    // held now.
    if (index < 0 || index >= _blurb.links.size())
        return;
    const ChecklistBlurbLink &link = _blurb.links[index];
    const ChecklistLinkAction action = checklistLinkAction(link.href, link.text, _anchors);
    switch (action.kind) {
    case ChecklistLinkAction::Kind::anchor:
        if (_handlers.selectCitation)
            _handlers.selectCitation(action.value);
        break;
    case ChecklistLinkAction::Kind::stock:
        if (_handlers.openStock)
            _handlers.openStock(action.value);
        break;
    case ChecklistLinkAction::Kind::web:
        if (_handlers.openUrl)
            _handlers.openUrl(this, action.value);
        break;
    case ChecklistLinkAction::Kind::none:
        break;
    }
}

QWidget *ChecklistQuestionCard::assessmentPanel() const
{
    const ChecklistItem &item = _model->item;
    auto *panel = new ChecklistBox({&paper, &line, 4, 1});
    auto *column = checklistColumn(panel, QMargins(12, 12, 12, 12));
    auto *columns = new QWidget;
    auto *row = new FlowLayout(columns, 12, 10);
    row->setContentsMargins(0, 0, 0, 0);

    auto *grade = new QWidget;
    auto *gradeColumn = checklistColumn(grade);
    gradeColumn->addWidget(new StyledText(QStringLiteral("Grade"), {11.5}, &muted));
    gradeColumn->addWidget(new StyledText(checklistGradeLabel(item.grade), {13, 700}, &ink));
    if (item.verifiedAt)
        gradeColumn->addWidget(new StyledText(
            QStringLiteral("Researcher verified ") + formatChecklistDate(item.verifiedAt), {11.5},
            &ink));
    row->addWidget(grade);

    auto *verdict = new QWidget;
    auto *verdictColumn = checklistColumn(verdict);
    verdictColumn->addWidget(new StyledText(QStringLiteral("Verdict"), {11.5}, &muted));
    // An overridden verdict is marked as the researcher's, with the proposed one on a line below;
    // otherwise the verdict stands alone.
    verdictColumn->addWidget(new StyledText(item.verdictOverriddenAt
            ? QStringLiteral("Researcher verdict: ") + item.verdict
            : item.verdict,
        {13, 700}, &ink));
    if (item.verdictOverriddenAt)
        verdictColumn->addWidget(
            new StyledText(QStringLiteral("Proposed: ") + item.proposedVerdict, {11.5}, &ink));
    row->addWidget(verdict);
    column->addWidget(columns);

    column->addSpacing(10);
    column->addWidget(new StyledText(QStringLiteral("Pass standard"), {11.5}, &muted));
    // The qualitative text and the clause are independent: with a blank text and a clause set, the
    // fallback sentence is followed by the clause.
    const QString standard = item.question.passStandard.qualitative;
    column->addWidget(checklistText(
        standard.trimmed().isEmpty() ? QStringLiteral("No qualitative standard.") : standard,
        {12.5, 400, 0, 1.4}, &ink));
    if (item.question.passStandard.clause)
        column->addWidget(
            checklistText(formatChecklistClause(*item.question.passStandard.clause), {12}, &muted));
    // One reason is enough to add the box, which then has a line for both.
    if (!item.gradeReason.isEmpty() || !item.verdictReason.isEmpty()) {
        column->addSpacing(10);
        column->addWidget(new ReasonsBox(item.ordinal, item.gradeReason, item.verdictReason));
    }
    return panel;
}

// Called for failed and completed questions only. A completed one can be given a verdict, a fact
// can be verified, and either can be retried.
QWidget *ChecklistQuestionCard::itemActions()
{
    const ChecklistCardModel &model = *_model;
    const ChecklistItem &item = model.item;
    const qint64 ordinal = item.ordinal;
    auto *box = new QWidget;
    auto *row = new FlowLayout(box, 12, 8, Qt::AlignLeft | Qt::AlignVCenter);
    row->setContentsMargins(0, 0, 0, 0);
    if (item.status == u"completed") {
        row->addWidget(new StyledText(
            QStringLiteral("Researcher verdict for question %1").arg(ordinal), {12.5}, &ink));
        QList<CompactDropdownItem> entries;
        for (const QString &verdict : checklistVerdicts())
            entries.append({verdict, capitalized(verdict), verdict});
        // A verdict outside the list has no entry to select, so the dropdown starts at `unknown`.
        const QString current
            = checklistVerdicts().contains(item.verdict) ? item.verdict : QStringLiteral("unknown");
        // The handlers capture the ordinal by value, since `item` is a reference into `_model`,
        // which the next setModel() replaces.
        auto *dropdown = new CompactDropdown(
            entries, QVariant(current), [this, ordinal](const QVariant &value) {
                if (_handlers.overrideVerdict)
                    _handlers.overrideVerdict(ordinal, value.toString());
            });
        dropdown->setObjectName(QStringLiteral("checklist-verdict-%1").arg(ordinal));
        // `working` is compared in sameFrame(), so when it changes these controls are made again
        // with the new state; nothing has to enable them later.
        dropdown->setEnabled(!model.working);
        row->addWidget(dropdown);
    }
    if (item.question.kind == u"fact") {
        auto *verify = new KitButton(KitButton::Kind::outlined,
            item.verifiedAt ? QStringLiteral("Verified") : QStringLiteral("Verify fact"));
        verify->setObjectName(QStringLiteral("checklist-verify-%1").arg(ordinal));
        // A verified fact keeps its button, disabled, as the mark that it was verified.
        verify->setEnabled(!model.working && !item.verifiedAt);
        connect(verify, &KitButton::clicked, this, [this, ordinal] {
            if (_handlers.verify)
                _handlers.verify(ordinal);
        });
        row->addWidget(verify);
    }
    auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Retry question"));
    retry->setObjectName(QStringLiteral("checklist-retry-%1").arg(ordinal));
    retry->setEnabled(!model.working);
    connect(retry, &KitButton::clicked, this, [this, ordinal] {
        if (_handlers.retry)
            _handlers.retry(ordinal);
    });
    row->addWidget(retry);
    return box;
}

void refreshChecklistCards(const QHash<qint64, ChecklistQuestionCard *> &cards,
    ChecklistCardsShown &shown, ChecklistCardsShown now,
    const std::optional<ChecklistLiveItem> &liveItem)
{
    // A streamed token changes `liveItem` but not `now`, so when `now` equals `shown` only the
    // live card can differ. With 20 questions and question 3 live, one card is updated instead of
    // 20; with none live, no card is.
    const bool onlyTheLiveCard = now == shown;
    for (const ChecklistItem &item : std::as_const(now.items)) {
        const bool live = now.liveOrdinal == item.ordinal;
        if (onlyTheLiveCard && !live)
            continue;
        ChecklistQuestionCard *card = cards.value(item.ordinal);
        if (!card)
            continue;
        card->setModel({now.runId, item, checklistCardContent(item, liveItem), live,
                           now.itemActions, now.working},
            now.selection);
    }
    // Stored last: the comparison above needs the old value, and the loop reads `now` up to here.
    shown = std::move(now);
}

} // namespace orvex

#include "moc_checklist_question_card.cpp"
