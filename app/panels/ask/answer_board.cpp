/*
 * Lays a research answer out as widgets: an optional export button, the narrative, then the
 * evidence cells, all created once in the AnswerBoard constructor. The narrative and the cells can
 * hold further widgets, which are built by buildPanelWidgetBody one level deeper, and the
 * constructor refuses a board that has reached the depth limit. A narrative that is a saved Ask
 * becomes a BoardNarrative, the part that changes later: it follows a coordinator entry and
 * redraws when the entry changes. Source links in both Markdown forms of the narrative end in
 * showBoardSource.
 */
#include "app/panels/ask/answer_board.h"

#include "app/core/json_read.h"
#include "app/panels/ask/panel_ask_card.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/panels/ask/panel_ask_view.h"
#include "app/panels/widgets/generic_evidence_view.h"
#include "app/panels/widgets/panel_widget_naming.h"
#include "app/panels/widgets/panels_scope.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/framed_group.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kExportIcon = 0xE2C4; // file_download

StyledText *boardNote(const QString &text, QWidget *parent, const TextStyle &style = {12, 400})
{
    auto *note = new StyledText(text, style, &muted, parent);
    note->setMaxLines(6);
    return note;
}

// Wraps the scope's stock opener for callers that know only a symbol, which then serves as the
// name too. The opener is copied, so the handler does not depend on the scope staying alive.
// Without an opener the result is an empty function.
std::function<void(QString)> stockHandler(const PanelsScope *scope)
{
    if (!scope || !scope->openStock)
        return nullptr;
    return [open = scope->openStock](
               QString symbol) { open(Stock({.symbol = symbol, .name = symbol})); };
}

} // namespace

QWidget *showBoardSource(
    QWidget *context, const QString &id, const QList<boost::json::object> &sources, Clock &clock)
{
    // The view follows the scroll area's fixed width of 480, so a long source scrolls inside the
    // dialog, whose own limit is 520.
    auto *scroll = new QScrollArea;
    scroll->setWidget(
        new GenericEvidenceView(QStringLiteral("source"), boardSource(id, sources), clock));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(480);
    scroll->setMinimumHeight(160);
    scroll->setObjectName(QStringLiteral("answer-board-source"));
    return openDialogFrame(context,
        {.title = QStringLiteral("Source ") + id,
            .body = scroll,
            .confirmLabel = QStringLiteral("Close"),
            .maxWidth = 520,
            .confirmKey = QStringLiteral("answer-board-source-close")});
}

AnswerBoard::AnswerBoard(
    const PanelsScope *scope, const PanelWidgetContext &context, QWidget *parent)
    : QWidget(parent)
{
    const PanelWidget &board = context.widget;
    auto *column = new QVBoxLayout(this);
    // A board at depth 0 may hold one at depth 1; one at depth 2 gets this note instead of
    // content. The early return is what ends the recursion when boards contain boards.
    if (context.depth >= kMaxDepth) {
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(
            boardNote(QStringLiteral("Nested board omitted: maximum depth 2."), this));
        return;
    }
    setObjectName(QStringLiteral("answer-board-") + board.id());
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    if (scope) {
        const QString label = QStringLiteral("Export memo · Ctrl+E");
        auto *exportButton = new KitButton(KitButton::Kind::text, label, this);
        exportButton->setGlyph(kExportIcon, 16);
        exportButton->setObjectName(QStringLiteral("answer-board-export-") + board.id());
        exportButton->setAccessibleName(label);
        // With no export function the button stays visible but disabled. That also keeps the click
        // handler from calling an empty std::function, which would throw.
        exportButton->setEnabled(bool(scope->exportWidgetMemo));
        connect(exportButton, &QAbstractButton::clicked, this,
            [exportMemo = scope->exportWidgetMemo, id = board.id()] { exportMemo(id); });
        column->addWidget(exportButton, 0, Qt::AlignRight);
    }
    if (QWidget *story = narrative(scope, context))
        column->addWidget(story);

    // A missing "cells", or one that is not an array, counts as no cells. Items that are not
    // objects are dropped here, before the limit is applied, so they do not use up places.
    const boost::json::value *cellsValue = board.json().if_contains("cells");
    QList<boost::json::object> cells;
    if (cellsValue && cellsValue->is_array())
        for (const boost::json::value &item : cellsValue->get_array())
            if (item.is_object())
                cells.append(item.get_object());
    if (cells.isEmpty()) {
        StyledText *none = boardNote(QStringLiteral("No selected evidence cells."), this);
        none->setContentsMargins(0, 16, 0, 0);
        column->addWidget(none);
    }
    // An object without a usable "widget" draws nothing, and adds no spacing, but still takes one
    // of the 50 places. With 52 objects the last two are never looked at, even if some of the
    // first 50 were skipped.
    for (qsizetype index = 0; index < qMin<qsizetype>(cells.size(), kMaxCells); ++index)
        if (QWidget *shown = cell(scope, context, cells.at(index))) {
            column->addSpacing(16);
            column->addWidget(shown);
        }
    if (cells.size() > kMaxCells) {
        StyledText *more = boardNote(QStringLiteral("Showing the first 50 evidence cells."), this);
        more->setObjectName(QStringLiteral("answer-board-more"));
        column->addWidget(more);
    }
}

// Picks the form from the JSON type: a string is Markdown, an object is a widget, and anything
// else or a missing value yields null, for which the caller adds nothing.
QWidget *AnswerBoard::narrative(const PanelsScope *scope, const PanelWidgetContext &context)
{
    const boost::json::object &board = context.widget.json();
    const boost::json::value *story = board.if_contains("narrative");
    if (!story)
        return nullptr;
    if (story->is_string()) {
        // Markdown needs the scope's clock and link services, so without a scope the raw text is
        // shown as a plain note of at most six lines.
        Clock *clock = scope ? &scope->clock : nullptr;
        if (!clock)
            return boardNote(json::toQString(story->get_string()), this, {13, 400});
        // The list is copied into the link handler, since the board's JSON is not re-read when a
        // link is clicked.
        const QList<boost::json::object> sources = boardSources(board.if_contains("sources"));
        auto *text = new ResearchMarkdown(
            json::toQString(story->get_string()),
            [this, sources, clock](QString id) { showBoardSource(this, id, sources, *clock); },
            stockHandler(scope), false, panelAskMarkdownServices(*scope), *clock, this);
        text->setObjectName(QStringLiteral("answer-board-narrative"));
        return text;
    }
    if (!story->is_object())
        return nullptr;
    const PanelWidget widget = PanelWidget::fromJson(story->get_object());
    if (widget.isAsk())
        return new BoardNarrative(scope, context.tab ? context.tab->id() : QString(), widget, this);
    // The added level lets a board used as a narrative count towards the depth limit, just as one
    // in a cell does.
    return buildPanelWidgetBody(
        scope, {.tab = context.tab, .widget = widget, .depth = context.depth + 1});
}

// Builds one evidence cell from top to bottom: title, provenance, source, summary and the widget
// itself. Returns null when "widget" is not an object, before any frame has been created.
QWidget *AnswerBoard::cell(
    const PanelsScope *scope, const PanelWidgetContext &context, const boost::json::object &cell)
{
    const boost::json::value *widgetValue = cell.if_contains("widget");
    if (!widgetValue || !widgetValue->is_object())
        return nullptr;
    const boost::json::object &widgetJson = widgetValue->get_object();
    auto *frame = new FramedGroup(nullptr, 4, this);
    frame->setObjectName(QStringLiteral("answer-board-cell"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    QString title;
    // Presence decides, not content: a "title" that is there is used even if it is empty.
    // Otherwise the title is derived from a temporary PanelWidget made of the widget's id, type
    // and JSON, with missing strings read as empty.
    if (cell.contains("title"))
        title = askTextForm(cell, "title");
    else
        title = panelWidgetTitle(PanelWidget(json::stringAt(widgetJson, "id").value_or(QString()),
            json::stringAt(widgetJson, "type").value_or(QString()), QString(),
            std::make_shared<const boost::json::object>(widgetJson)));
    auto *heading = new StyledText(title, {13, 600}, &ink, frame);
    heading->setMaxLines(2);
    column->addWidget(heading);
    column->addWidget(new ProvenanceHeader(cell, frame));
    column->addSpacing(4);
    if (cell.contains("source"))
        column->addWidget(
            boardNote(QStringLiteral("Source: ") + askTextForm(cell, "source"), frame, {11, 400}));
    const boost::json::value *summary = cell.if_contains("summary");
    if (summary && summary->is_string() && !summary->get_string().empty()) {
        auto *text = new StyledText(json::toQString(summary->get_string()), {12, 400}, &ink, frame);
        text->setMaxLines(8);
        text->setContentsMargins(0, 6, 0, 0);
        column->addWidget(text);
    }
    column->addSpacing(12);
    column->addWidget(buildPanelWidgetBody(scope,
        {.tab = context.tab,
            .widget = PanelWidget::fromJson(widgetJson),
            .depth = context.depth + 1}));
    return frame;
}

BoardNarrative::BoardNarrative(
    const PanelsScope *scope, QString tabId, PanelWidget narrative, QWidget *parent)
    : QWidget(parent), _narrative(std::move(narrative))
{
    setObjectName(QStringLiteral("answer-board-saved-ask"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *question = new StyledText(_narrative.question(), {13, 600}, &ink, this);
    question->setMaxLines(4);
    _note = boardNote(QStringLiteral("Research preview · unsaved output is excluded from exports"),
        this, {11, 400});
    _note->setObjectName(QStringLiteral("answer-board-preview-note"));
    _state = boardNote(QString(), this);
    _state->setObjectName(QStringLiteral("answer-board-narrative-state"));
    // Without a coordinator there is no saved answer to follow. The question alone is shown, and
    // _text and _entry stay null, which makes refresh() return at once.
    PanelAskCoordinator *coordinator = scope && scope->ask ? scope->ask->coordinator : nullptr;
    if (!coordinator) {
        question->setText(_narrative.question().isEmpty()
                ? QStringLiteral("No saved narrative available.")
                : _narrative.question());
        column->addWidget(question);
        // Both labels are children that were never put in the layout, so they would otherwise
        // appear over the question.
        _note->hide();
        _state->hide();
        return;
    }
    _clock = &scope->clock;
    column->addWidget(question);
    column->addWidget(_note);
    // The handler reads _sources when a link is clicked, so refresh() can replace the list without
    // rebuilding the Markdown widget.
    _text = new ResearchMarkdown(
        QString(),
        [this](QString id) {
            if (_clock)
                showBoardSource(this, id, _sources, *_clock);
        },
        stockHandler(scope), false, panelAskMarkdownServices(*scope), *_clock, this);
    _text->setObjectName(QStringLiteral("answer-board-narrative"));
    column->addWidget(_text);
    column->addWidget(_state);
    // The connection comes before reload() so that a change it signals is not missed. The direct
    // refresh() then shows whatever the entry holds already.
    _entry = coordinator->entry(tabId, _narrative.id(), _narrative.question());
    connect(_entry, &PanelAskEntry::changed, this, &BoardNarrative::refresh);
    coordinator->reload(_entry);
    refresh();
}

// Redraws everything from the entry's current state, so it can be called at any time and any
// number of times. It does nothing once the entry has been destroyed.
void BoardNarrative::refresh()
{
    if (!_entry || !_text)
        return;
    const AskThreadSnapshot &snapshot = _entry->controller().snapshot();
    const BoardNarrativeText text
        = boardNarrativeText(snapshot, _entry->turn(), _entry->messages());
    _note->setVisible(text.preview);
    _text->setData(text.shown, snapshot.streaming);
    _text->setVisible(!text.shown.isEmpty());
    // Gathered anew on each pass: the turn's sources first, then the messages', then live evidence
    // that has a payload. Duplicates are kept.
    QList<boost::json::object> sources;
    if (_entry->turn())
        sources << boardSources(_entry->turn()->if_contains("sources"));
    for (const boost::json::object &message : _entry->messages())
        sources << boardSources(message.if_contains("sources"));
    for (const AskEvidence &evidence : snapshot.evidence)
        if (evidence.payload)
            sources << *evidence.payload;
    // A state line appears only while there is no text, so a failed or running reload does not
    // hide an answer already on screen. An error wins over loading, and loading over the empty
    // case.
    QString state;
    if (text.shown.isEmpty())
        state = _entry->error() ? QStringLiteral("Saved narrative could not be read.")
            : _entry->loading() ? QStringLiteral("Loading saved narrative…")
                                : QStringLiteral("No saved Ask answer yet.");
    _state->setText(state);
    _state->setVisible(!state.isEmpty());
    _sources = sources;
}

} // namespace orvex

#include "moc_answer_board.cpp"
