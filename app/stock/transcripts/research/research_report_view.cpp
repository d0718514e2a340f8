/*
 * Shows a finished research report as one scrolling page and keeps it in step with the
 * controller's run. refresh is the entry point: it rebuilds the page when the run's id, report or
 * sources differ from those shown, passes progress to the embedded graph, and fades the page in
 * when the controller counts a new reveal. rebuild and its helpers read the run without checking
 * it, so they rely on refresh having found one. Citations in grades, ledger and text lead through
 * openSource to a dialog with the source. resizeEvent sets the widths that depend on the viewport.
 */
#include "app/stock/transcripts/research/research_report_view.h"

#include "app/stock/transcripts/research/earnings_review_section.h"
#include "app/stock/transcripts/research/research_progress_graph.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/stock/transcripts/research/transcript_research_controller.h"
#include "app/ui/filled_box.h"
#include "app/ui/flow_layout.h"
#include "app/ui/framed_group.h"
#include "app/ui/reduced_motion.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"
#include "engine/engine.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QVariantAnimation>

namespace orvex {

namespace tr = transcript_research;

namespace {

QWidget *reportHeading(const QString &title)
{
    auto *label = new StyledText(title, {15, 700}, &ink);
    label->setContentsMargins(0, 0, 0, 12);
    return label;
}

// Returns a copy of the first source with this id, so the result does not depend on how long the
// array lives. With duplicate ids the later ones are never found.
std::optional<json::Object> sourceNamed(const json::Array &sources, const QString &id)
{
    for (const json::Value &source : sources) {
        if (tr::text(source.as_object(), "id") == id)
            return source.as_object();
    }
    return std::nullopt;
}

} // namespace

// From 560 pixels up, two cards share a line with the 12 pixel gap that gradeCards gives its
// layout: 560 gives (560 - 12) / 2 = 274, and 274 + 12 + 274 fills it exactly. At 559 a card takes
// the full width.
int gradeCardWidth(int width)
{
    return width >= 560 ? (width - 12) / 2 : width;
}

// Opens a source in its own window and returns at once without waiting for it to close. The result
// is null when the citation names no source in the list.
QDialog *openSourceDialog(QWidget *parent, const json::Array &sources, const json::Object &citation)
{
    const std::optional<json::Object> source
        = sourceNamed(sources, tr::text(citation, "source_id"));
    if (!source)
        return nullptr;
    auto *dialog = new QDialog(parent);
    // The dialog deletes itself on closing, so a caller that keeps the returned pointer must guard
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("research-source-dialog"));
    dialog->setWindowTitle(tr::text(*source, "title"));
    auto *column = new QVBoxLayout(dialog);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setFixedWidth(720);
    auto *inside = new QVBoxLayout(content);
    inside->setSpacing(0);
    inside->addWidget(new StyledText(tr::text(*source, "title"), {16, 700}, &ink));
    inside->addSpacing(12);
    const QString quote = tr::text(*source, "quote");
    if (!quote.isEmpty()) {
        inside->addWidget(new SelectableText(
            QStringLiteral("“") + quote + QStringLiteral("”"), {13, 600}, &accent));
        inside->addSpacing(16);
    }
    inside->addWidget(new StyledText(
        QStringLiteral("Frozen source · ") + tr::text(*source, "date"), {12}, &muted));
    inside->addSpacing(12);
    inside->addWidget(new SelectableText(tr::text(*source, "text"), {13, 400, 0, 1.6}, &ink));
    inside->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    auto *close = researchButton(
        KitButton::Kind::text, QStringLiteral("Close"), 0, [dialog] { dialog->close(); }, dialog);
    column->addWidget(close, 0, Qt::AlignRight);
    dialog->resize(760, 560);
    dialog->show();
    return dialog;
}

ResearchReportView::ResearchReportView(TranscriptResearchController &controller, QWidget *parent)
    : QScrollArea(parent), _controller(controller)
{
    setObjectName(QStringLiteral("research-report"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A report loaded already complete shows at once; one completed while shown fades in.
    _revealSeen = 0;
    refresh();
}

// Without an effect the page is fully opaque: refresh attaches one only for a fade and removes it
// when the fade ends.
qreal ResearchReportView::opacity() const
{
    auto *effect
        = widget() ? qobject_cast<QGraphicsOpacityEffect *>(widget()->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

// Meant to be called after any change of the run, and cheap to repeat. The order matters: the page
// is rebuilt first, so that the graph inputs and the fade reach the new widgets and not those just
// replaced.
void ResearchReportView::refresh()
{
    const auto &run = _controller.run();
    if (!run)
        return;
    // The key of what the page shows. Progress is left out on purpose of the comparison, so a
    // progress update goes to the graph alone and does not rebuild the page, which would close an
    // opened history.
    const QString shown = tr::text(*run, "id") + u'\n'
        + json::toQString(boost::json::serialize(tr::object(*run, "report"))) + u'\n'
        + json::toQString(boost::json::serialize(tr::objects(*run, "sources")));
    if (shown != _shown) {
        _shown = shown;
        rebuild();
    }
    // Runs on each refresh, also straight after a rebuild, since a new graph starts without
    // inputs. There is no graph when the run had no progress object.
    if (_graph) {
        _graph->setInputs({tr::object(*run, "analysis_progress"), tr::objects(*run, "sources"),
            _controller.year(), _controller.quarter(), _controller.taskRevision(),
            _controller.justCompleted()});
    }
    const int reveals = _controller.revealCount();
    if (reveals == _revealSeen)
        return;
    // Noted before the checks below, so a reveal skipped for reduced motion is not played at a
    // later refresh. With 0 seen and a count of 1 the page fades once; the next refresh finds 1
    // and 1 and returns above.
    _revealSeen = reveals;
    const bool reduced = engine::Engine::isTestBinding() || reducedMotion();
    if (reveals <= 0 || reduced || !widget())
        return;
    auto *effect = new QGraphicsOpacityEffect(widget());
    effect->setOpacity(0);
    // The page owns the effect and deletes any earlier one, so a fade that starts during another
    // replaces it.
    widget()->setGraphicsEffect(effect);
    delete _fade;
    _fade = new QVariantAnimation(this);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->setDuration(kRevealMs);
    // The effect is the connection's context: if a rebuild deletes the page and its effect in the
    // middle of a fade, the connection goes too and the lambda never touches a deleted effect.
    connect(_fade, &QVariantAnimation::valueChanged, effect,
        [effect](const QVariant &value) { effect->setOpacity(value.toReal()); });
    connect(_fade, &QVariantAnimation::finished, this, [this] {
        // Dropping the effect lets the page paint directly again. The widget is looked up at this
        // moment because a rebuild may have replaced it since the fade began.
        if (widget())
            widget()->setGraphicsEffect(nullptr);
    });
    _fade->start();
}

// Looks the source up in the run held at the time of the click, not the one the button was built
// from. Nothing happens without a run or when the source is not in it.
void ResearchReportView::openSource(const json::Object &citation)
{
    if (_controller.run())
        openSourceDialog(this, tr::objects(*_controller.run(), "sources"), citation);
}

QWidget *ResearchReportView::markdown(const QString &text)
{
    return new ResearchMarkdown(
        text,
        [this](const QString &id) {
            // The text gives only an id, so it is wrapped as a citation with just source_id, the
            // one field openSourceDialog reads.
            openSource(json::Object {{"source_id", json::toStdString(id)}});
        },
        [](const QString &) {}, false, ResearchMarkdownServices {}, _controller.api().clock());
}

// Makes one button per citation object and skips other entries. It dereferences the run, so it may
// only be called while the controller has one.
QWidget *ResearchReportView::citations(const json::Array &list)
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 6, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    const json::Array sources = tr::objects(*_controller.run(), "sources");
    for (const json::Value &entry : list) {
        if (!entry.is_object())
            continue;
        const json::Object citation = entry.as_object();
        const QString id = tr::text(citation, "source_id");
        const std::optional<json::Object> source = sourceNamed(sources, id);
        // A citation whose source is not in the run still shows, labelled with its raw id and
        // disabled, so the reader sees that it exists. The citation is captured by value because
        // the button outlives this loop.
        auto *button = researchButton(
            KitButton::Kind::text, source ? tr::text(*source, "title") : id, 0xE2BC,
            [this, citation] { openSource(citation); }, box);
        button->setFixedButtonHeight(28);
        button->setEnabled(source.has_value());
        flow->addWidget(button);
    }
    return box;
}

// Builds one card per grade without setting widths; resizeEvent finds the cards through _grades
// and their object name, so the two must keep using the same name.
QWidget *ResearchReportView::gradeCards(const json::Array &grades)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("research-grades"));
    auto *flow = new FlowLayout(box, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const json::Value &entry : grades) {
        const json::Object &grade = entry.as_object();
        auto *card = new FramedGroup(&surface, 4);
        card->setObjectName(QStringLiteral("research-grade"));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        column->addWidget(wrappedText(tr::text(grade, "dimension"), {13, 600}, &ink));
        column->addSpacing(7);
        auto *rating = new QWidget;
        auto *ratingFlow = new FlowLayout(rating, 8, 5);
        ratingFlow->setContentsMargins(0, 0, 0, 0);
        const QString word = tr::text(grade, "rating");
        const QString lower = word.toLower();
        // The comparison ignores case while the word is shown as written: "Strong" and "strong"
        // both get the positive colour, and a rating other than strong or weak is muted.
        ratingFlow->addWidget(new StyledText(word, {15, 700},
            lower == u"strong"     ? &positive
                : lower == u"weak" ? &negative
                                   : &muted));
        ratingFlow->addWidget(new StyledText(tr::text(grade, "direction"), {11}, &muted));
        column->addWidget(rating);
        column->addSpacing(9);
        column->addWidget(
            new SelectableText(tr::text(grade, "rationale"), {12, 400, 0, 1.5}, &ink));
        column->addWidget(citations(tr::objects(grade, "citations")));
        flow->addWidget(card);
    }
    _grades = box;
    return box;
}

// Lays the commitments out as a table in its own scroll area, so a narrow page scrolls the table
// sideways instead of squeezing its five columns.
QWidget *ResearchReportView::ledger(const json::Array &commitments)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("research-ledger"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table is filled with the line colour and the cells cover it except for the 1 pixel
    // margins and gaps, which are left showing as the grid's rules.
    auto *table = new FilledBox(&line);
    table->setMinimumWidth(760);
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    const int stretch[] {2, 1, 1, 2, 1};
    for (int c = 0; c < 5; ++c)
        grid->setColumnStretch(c, stretch[c]);
    const QStringList heads {QStringLiteral("Statement"), QStringLiteral("Stated / Due"),
        QStringLiteral("Assessment"), QStringLiteral("Observed outcome"),
        QStringLiteral("Sources")};
    const auto cell = [](QWidget *content, ColorGetter fill, int padding) {
        auto *box = new FilledBox(fill);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(padding, padding, padding, padding);
        column->addWidget(content);
        column->addStretch(1);
        return box;
    };
    for (int c = 0; c < heads.size(); ++c)
        grid->addWidget(cell(new StyledText(heads[c], {11, 600}, &ink), &paper, 10), 0, c);
    int row = 1;
    for (const json::Value &entry : commitments) {
        const json::Object &item = entry.as_object();
        // These four texts fill columns 0 to 3 in the order of the headings; the fifth column
        // holds citation buttons and is added separately. Underscores in the assessment become
        // spaces, so not_met would read "not met".
        const QStringList texts {tr::text(item, "statement"),
            tr::text(item, "stated_period") + u'\n' + tr::text(item, "due_period"),
            tr::text(item, "assessment").replace(u'_', u' '), tr::text(item, "outcome")};
        for (int c = 0; c < texts.size(); ++c)
            grid->addWidget(
                cell(new SelectableText(texts[c], {11, 400, 0, 1.5}, &ink), &surface, 10), row, c);
        grid->addWidget(cell(citations(tr::objects(item, "citations")), &surface, 6), row, 4);
        ++row;
    }
    scroll->setWidget(table);
    // Vertical scrolling is off here, so the area must be as tall as its table, with 16 pixels to
    // spare, or the last rows would be cut off.
    scroll->setMinimumHeight(table->sizeHint().height() + 16);
    _ledgerBox = table;
    return scroll;
}

// Builds a whole new page from the current run and swaps it in at the end. The old page stays in
// place until then, and view state such as an opened history starts afresh.
void ResearchReportView::rebuild()
{
    const json::Object &run = *_controller.run();
    const json::Object report = tr::object(run, "report");
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    const json::Value *progress = run.if_contains("analysis_progress");
    // Cleared first, as a run without a progress object builds no graph and refresh must then find
    // none.
    _graph = nullptr;
    if (progress && progress->is_object()) {
        auto *tile = new QWidget;
        tile->setObjectName(QStringLiteral("research-history-") + tr::text(run, "id"));
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(0, 0, 0, 0);
        auto *toggle = researchButton(
            KitButton::Kind::text, QStringLiteral("Research history"), 0xE5CF, nullptr, tile);
        toggle->setForeground(&muted);
        tileColumn->addWidget(toggle, 0, Qt::AlignLeft);
        _graph = new ResearchProgressGraph(_controller.api().clock());
        _graph->setContentsMargins(0, 0, 0, 10);
        _graph->setVisible(false);
        tileColumn->addWidget(_graph);
        // The graph is the context, so the connection ends with it. It starts hidden, and the
        // glyph is chosen after the change from the visibility that results.
        connect(toggle, &QAbstractButton::clicked, _graph, [graph = _graph.data(), toggle] {
            graph->setVisible(!graph->isVisible());
            toggle->setGlyph(graph->isVisible() ? 0xE5CE : 0xE5CF, 14);
        });
        column->addWidget(tile);
        column->addSpacing(16);
    }
    const json::Value *review = report.if_contains("review");
    if (review && review->is_object()) {
        column->addWidget(
            new EarningsReviewSection(review->as_object(), tr::objects(run, "sources"),
                [this](const json::Object &citation) { openSource(citation); }));
        column->addSpacing(16);
    }
    column->addWidget(reportHeading(QStringLiteral("Executive summary")));
    column->addWidget(markdown(tr::text(report, "executive_summary")));
    column->addSpacing(12);
    QStringList missing;
    const json::Value *missingSlots = run.if_contains("missing_quarters");
    // Anything but an array counts as no missing quarters, and the notice below is then left out.
    if (missingSlots && missingSlots->is_array()) {
        for (const json::Value &slot : missingSlots->as_array())
            missing << tr::textOf(&slot);
    }
    if (!missing.isEmpty()) {
        auto *box = new FramedGroup(&paper, 6);
        auto *inside = new QVBoxLayout(box);
        inside->setContentsMargins(12, 12, 12, 12);
        inside->addWidget(wrappedText(QStringLiteral("Missing quarter slots: ")
                + missing.join(QStringLiteral(", "))
                + QStringLiteral(". Comparisons use the available evidence."),
            {12, 400, 0, 1.5}, &muted));
        column->addWidget(box);
        column->addSpacing(12);
    }
    column->addWidget(gradeCards(tr::objects(report, "grades")));
    column->addSpacing(16);
    column->addWidget(markdown(tr::text(report, "markdown")));
    const json::Array commitments = tr::objects(report, "commitments");
    if (!commitments.empty()) {
        column->addSpacing(16);
        column->addWidget(reportHeading(QStringLiteral("Commitment ledger")));
        column->addWidget(ledger(commitments));
    }
    column->addSpacing(16);
    column->addWidget(reportHeading(QStringLiteral("Frozen sources")));
    for (const json::Value &entry : tr::objects(run, "sources")) {
        const json::Object &source = entry.as_object();
        const json::Object citation {{"source_id", json::toStdString(tr::text(source, "id"))}};
        column->addWidget(researchButton(
                              KitButton::Kind::text, tr::text(source, "title"), 0xEFAE,
                              [this, citation] { openSource(citation); }, page),
            0, Qt::AlignLeft);
    }
    column->addWidget(wrappedText(QStringLiteral("Research based on stored records. Financials "
                                                 "may reflect later revisions; this is not a "
                                                 "historical replay."),
        {11, 400, 0, 1.5}, &muted));
    column->addStretch(1);
    // The scroll area deletes its previous page here, together with that page's graph, cards,
    // ledger and any running fade's effect.
    setWidget(page);
    // The new cards have no width yet and the viewport need not change size, so the sizing is run
    // by hand; null marks a call that is not a real event.
    resizeEvent(nullptr);
}

void ResearchReportView::resizeEvent(QResizeEvent *event)
{
    if (event)
        QScrollArea::resizeEvent(event);
    // The 24 are the page's left and right margins of 12. A viewport of 624 leaves 600, so each
    // card gets 294 and the ledger keeps its minimum of 760 and scrolls; at 1000 the ledger widens
    // to 976.
    const int width = viewport()->width() - 24;
    if (_grades) {
        // Only direct children are taken, so widgets inside a card keep their own widths. The
        // lower bound of 0 covers a viewport narrower than the margins, which would give a
        // negative width.
        for (auto *card : _grades->findChildren<QWidget *>(
                 QStringLiteral("research-grade"), Qt::FindDirectChildrenOnly))
            card->setFixedWidth(std::max(0, gradeCardWidth(width)));
    }
    if (_ledgerBox)
        _ledgerBox->setMinimumWidth(std::max(760, width));
}

} // namespace orvex

#include "moc_research_report_view.cpp"
