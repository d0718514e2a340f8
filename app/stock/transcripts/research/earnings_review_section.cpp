/*
 * Lays out an earnings review, received as JSON, inside a section card. The constructor builds the
 * whole widget tree once from the stored review, so buildBody() depends on the members being
 * initialised first. A completed review becomes a stack of summary, guidance, claims, thesis,
 * comparison and gaps, while other statuses give a short explanation. Evidence is resolved in two
 * ways: references() looks ids up among the computed comparison rows, and citation() looks source
 * ids up among the run's sources and passes a tapped citation to the opener.
 */
#include "app/stock/transcripts/research/earnings_review_section.h"

#include "app/stock/transcripts/research/earnings_review_blocks.h"
#include "app/stock/transcripts/research/earnings_review_view.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/ui/filled_box.h"
#include "app/ui/flow_layout.h"
#include "app/ui/framed_group.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace orvex {

namespace tr = transcript_research;
namespace er = earnings_review;
namespace blocks = earnings_review_blocks;

namespace {

// A citation: tapping opens its source when the run froze it.
class CitationArea : public QWidget {
public:
    // An empty function makes the area inert: it keeps the normal cursor and ignores clicks.
    explicit CitationArea(std::function<void()> open) : _open(std::move(open))
    {
        if (_open)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still be inside the area, so dragging off before letting go cancels the
        // tap.
        if (_open && event->button() == Qt::LeftButton && rect().contains(event->pos()))
            _open();
    }

private:
    std::function<void()> _open;
};

} // namespace

EarningsReviewSection::EarningsReviewSection(
    const json::Object &review, const json::Array &sources, SourceOpener onSource, QWidget *parent)
    : QWidget(parent), _review(review), _sources(sources), _onSource(std::move(onSource))
{
    setObjectName(QStringLiteral("earnings-review"));
    auto *column = blocks::stretchedColumn(this);
    // Any status other than "completed" counts as unavailable, the same test buildBody() uses, so
    // the card title and the body agree.
    const bool completed = er::str(_review, "status") == u"completed";
    SectionCardOptions options;
    options.icon = 0xF045;
    options.padding = {10, 10, 10, 10};
    // The subtitle comes from the comparison and is set for completed reviews; when none can be
    // formed it becomes an empty string.
    if (completed)
        options.subtitle = er::subtitle(tr::object(_review, "comparison")).value_or(QString());
    column->addWidget(new SectionCard(completed ? QStringLiteral("Earnings review")
                                                : QStringLiteral("Earnings review unavailable"),
        buildBody(), options));
}

QWidget *EarningsReviewSection::buildBody()
{
    auto *body = new QWidget;
    auto *column = blocks::stretchedColumn(body);
    // The unavailable form returns early and never touches the claims, the guidance or the
    // comparison.
    if (er::str(_review, "status") != u"completed") {
        const QString reason = er::str(_review, "reason");
        column->addWidget(new SelectableText(reason.isEmpty()
                ? QStringLiteral("The earnings review could not be produced for this run.")
                : reason,
            {13, 400, 0, 1.6}, &ink));
        column->addSpacing(6);
        column->addWidget(wrappedText(
            QStringLiteral("The transcript analysis below is unaffected."), {12}, &muted));
        // Here gaps are shown only if some were recorded. The completed form below adds the block
        // regardless, and gaps() then says that there were none.
        if (!tr::objects(_review, "evidence_gaps").empty()) {
            column->addSpacing(12);
            column->addWidget(gaps());
        }
        return body;
    }
    const QString summary = er::str(_review, "summary");
    if (!summary.isEmpty())
        column->addWidget(new SelectableText(summary, {15, 500, 0, 1.55}, &ink));
    column->addSpacing(12);
    column->addWidget(guidanceTable());
    column->addWidget(claims(QStringLiteral("What changed"), tr::objects(_review, "what_changed")));
    column->addWidget(claims(QStringLiteral("Why"), tr::objects(_review, "why")));
    column->addWidget(claims(QStringLiteral("Q&A scrutiny"), tr::objects(_review, "qa_scrutiny")));
    column->addWidget(thesis());
    // comparisonTile() returns null when there is nothing to compare, so the tile simply drops out
    // of the stack.
    if (QWidget *tile = comparisonTile())
        column->addWidget(tile);
    column->addSpacing(12);
    column->addWidget(gaps());
    return body;
}

QWidget *EarningsReviewSection::citationList(const json::Array &citations)
{
    auto *list = new QWidget;
    auto *column = blocks::stretchedColumn(list);
    for (const json::Value &entry : citations)
        column->addWidget(citation(entry.as_object()));
    return list;
}

// Finds the source by its id in a linear search in which the first match wins. The outcome decides
// the title, the colours and whether the citation can be tapped; the quotation itself is shown
// either way.
QWidget *EarningsReviewSection::citation(const json::Object &cited)
{
    const QString id = er::str(cited, "source_id");
    std::optional<json::Object> source;
    for (const json::Value &entry : _sources) {
        if (er::str(entry.as_object(), "id") == id) {
            source = entry.as_object();
            break;
        }
    }
    // This title stands if no source matches. A matched source without a title falls back to its
    // id, so the line is not blank.
    QString title = QStringLiteral("Source not frozen");
    QString date;
    if (source) {
        title = er::str(*source, "title");
        if (title.isEmpty())
            title = id;
        date = er::str(*source, "date");
    }
    // The citation is captured by value because the reference belongs to a list that may be gone
    // by the time of the tap. The opener receives the citation, quotation included, and not the
    // source row. Without a source the null function leaves the area inert.
    auto *area = new CitationArea(
        source ? std::function<void()>([this, cited] { _onSource(cited); }) : nullptr);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(2, 4, 2, 4);
    row->setSpacing(4);
    auto *icon = new IconGlyph(researchIcon(0xE2BC), 14, source ? &accent : &muted);
    icon->setContentsMargins(0, 2, 0, 0);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QString quote = er::str(cited, "quote");
    if (!quote.isEmpty()) {
        auto *quoted = new StyledText(QStringLiteral("“") + quote + QStringLiteral("”"),
            {12, 400, 0, 1.4}, source ? &ink : &muted);
        // Long quotations are held to three lines, so that one citation cannot crowd out the
        // others.
        quoted->setMaxLines(3);
        texts->addWidget(quoted);
    }
    // With a date the line reads "title · date". The negative colour marks a citation whose source
    // was not found.
    texts->addWidget(new StyledText(date.isEmpty() ? title : title + QStringLiteral(" · ") + date,
        {11}, source ? &accent : &negative));
    row->addLayout(texts, 1);
    return area;
}

// Returns null for an empty list, so callers test the result before adding it. The lookup table is
// built from the comparison anew at each call.
QWidget *EarningsReviewSection::references(const QStringList &ids)
{
    if (ids.isEmpty())
        return nullptr;
    const QHash<QString, json::Object> rows = er::rowsById(tr::object(_review, "comparison"));
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 6, 6);
    flow->setContentsMargins(0, 4, 0, 0);
    for (const QString &id : ids) {
        auto *chip = new FramedGroup(&paper, 6);
        auto *inside = new QHBoxLayout(chip);
        inside->setContentsMargins(8, 4, 8, 4);
        const auto row = rows.constFind(id);
        // An id that has no comparison row is shown as it is, so the reference stays visible
        // instead of vanishing.
        inside->addWidget(new StyledText(
            row == rows.constEnd() ? id : er::comparisonRowSummary(*row), {11}, &ink));
        flow->addWidget(chip);
    }
    return box;
}

QWidget *EarningsReviewSection::claims(const QString &title, const json::Array &list)
{
    auto *block = new QWidget;
    auto *column = blocks::stretchedColumn(block, {0, 6, 0, 8});
    column->addWidget(blocks::heading(title));
    addClaims(column, list);
    return block;
}

// Shared by claims() and thesis(), which supply the column and its heading. An empty list leaves a
// note, so a heading never stands alone.
void EarningsReviewSection::addClaims(QVBoxLayout *column, const json::Array &list)
{
    if (list.empty()) {
        auto *none = new StyledText(
            QStringLiteral("Nothing reported from the frozen evidence."), {12}, &muted);
        none->setContentsMargins(0, 0, 0, 8);
        column->addWidget(none);
    }
    for (const json::Value &entry : list)
        column->addWidget(claim(entry.as_object()));
}

QWidget *EarningsReviewSection::claim(const json::Object &item)
{
    auto *block = new QWidget;
    auto *column = blocks::stretchedColumn(block, {0, 0, 0, 14});
    auto *head = new QWidget;
    auto *flow = new FlowLayout(head, 8, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString basis = er::str(item, "basis");
    const er::Look look = er::basisLook(basis);
    // Icon 0 tells ReviewChip to show the label without a glyph.
    flow->addWidget(new blocks::ReviewChip(look.label, look.color, 0));
    column->addWidget(head);
    column->addSpacing(5);
    column->addWidget(new SelectableText(er::str(item, "text"), {13, 400, 0, 1.6}, &ink));
    if (QWidget *chips = references(er::refs(item)))
        column->addWidget(chips);
    // Missing citations are pointed out only when the basis is "quote", since such a claim rests
    // on a quotation. With another basis the claim simply ends after its references.
    const json::Array citations = tr::objects(item, "citations");
    if (!citations.empty()) {
        column->addWidget(citationList(citations));
    } else if (basis == u"quote") {
        column->addSpacing(4);
        column->addWidget(new StyledText(QStringLiteral("No source quotation"), {11}, &negative));
    }
    return block;
}

QWidget *EarningsReviewSection::thesis()
{
    const json::Object implications = tr::object(_review, "thesis_implications");
    auto *block = new QWidget;
    auto *column = blocks::stretchedColumn(block, {0, 6, 0, 8});
    // Any scope other than "saved_thesis" is captioned as a general reading.
    column->addWidget(blocks::heading(QStringLiteral("Thesis implications"),
        er::str(implications, "scope") == u"saved_thesis"
            ? QStringLiteral("Against your saved thesis")
            : QStringLiteral("General reading, no saved thesis")));
    const json::Array list = tr::objects(implications, "claims");
    addClaims(column, list);
    // The claims are already in the column by now, so returning here leaves out just the trigger
    // title and its boxes.
    const json::Array triggers = tr::objects(implications, "triggers");
    if (triggers.empty())
        return block;
    auto *title
        = new StyledText(QStringLiteral("Triggers to check against next quarter"), {12, 600}, &ink);
    title->setContentsMargins(0, 0, 0, 6);
    column->addWidget(title);
    // The rows are indexed once for the whole loop; the index serves to check that a trigger's
    // baseline exists.
    const QHash<QString, json::Object> rows = er::rowsById(tr::object(_review, "comparison"));
    for (const json::Value &entry : triggers) {
        const json::Object &trigger = entry.as_object();
        auto *content = new QWidget;
        auto *inside = blocks::stretchedColumn(content);
        auto *head = new QWidget;
        auto *flow = new FlowLayout(head, 8, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(new StyledText(er::str(trigger, "metric"), {12.5, 600}, &ink));
        // Only "confirms" gives the positive chip; any other effect is shown as invalidating.
        const bool confirms = er::str(trigger, "effect") == u"confirms";
        flow->addWidget(confirms
                ? new blocks::ReviewChip(QStringLiteral("Confirms"), &positive, 0xE156)
                : new blocks::ReviewChip(QStringLiteral("Invalidates"), &negative, 0xE16A));
        inside->addWidget(head);
        inside->addSpacing(4);
        // A comparator of "at_most" with a threshold of "5%" reads "Next quarter: at most 5%"; any
        // other comparator reads "at least". Both values go into a single arg() call, so a percent
        // sign inside the threshold is not taken for a placeholder.
        inside->addWidget(wrappedText(
            QStringLiteral("Next quarter: %1 %2")
                .arg(er::str(trigger, "comparator") == u"at_most" ? QStringLiteral("at most")
                                                                  : QStringLiteral("at least"),
                    er::str(trigger, "threshold")),
            {12}, &ink));
        if (const QString rationale = er::str(trigger, "rationale"); !rationale.isEmpty()) {
            inside->addSpacing(3);
            inside->addWidget(wrappedText(rationale, {11.5, 400, 0, 1.4}, &muted));
        }
        const QString baseline = er::str(trigger, "baseline_ref");
        // The baseline must be a known row. references() would otherwise print the bare id, which
        // is avoided here.
        if (!baseline.isEmpty() && rows.contains(baseline))
            inside->addWidget(references({baseline}));
        column->addWidget(blocks::paperBox(content, 8));
    }
    return block;
}

// Returns null unless the comparison is marked available and has at least one row, so the caller
// has to check before adding the tile.
QWidget *EarningsReviewSection::comparisonTile()
{
    const json::Object comparison = tr::object(_review, "comparison");
    const json::Value *available = comparison.if_contains("available");
    const json::Array rows = tr::objects(comparison, "rows");
    // The order of the tests matters: the key may be absent, and get_bool() may be called only on
    // a value known to be a boolean. A non-boolean "available" therefore counts as not available.
    if (!available || !available->is_bool() || !available->get_bool() || rows.empty())
        return nullptr;
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("earnings-review-comparison"));
    auto *column = blocks::stretchedColumn(tile);
    auto *toggle = new QWidget;
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->addWidget(new StyledText(QStringLiteral("Computed comparison"), {14, 700}, &ink));
    titles->addWidget(
        wrappedText(QStringLiteral("Calculated by the app from stored statements, %1 figures.")
                        .arg(rows.size()),
            {11.5}, &muted));
    toggleRow->addLayout(titles, 1);
    auto *expand = researchButton(KitButton::Kind::text, QString(), 0xE5CF, nullptr, tile);
    toggleRow->addWidget(expand);
    column->addWidget(toggle);
    auto *list = new QWidget;
    auto *lines = blocks::stretchedColumn(list, {0, 0, 0, 8});
    // The summaries are created up front even though the list starts closed, so expanding it
    // merely changes visibility.
    for (const json::Value &row : rows) {
        auto *summary = new SelectableText(er::comparisonRowSummary(row.as_object()), {12}, &ink);
        summary->setContentsMargins(0, 3, 0, 3);
        lines->addWidget(summary);
    }
    // The closed start has to match the 0xE5CF glyph the button was given above. The explicit hide
    // also keeps the list closed when its parent is shown.
    list->setVisible(false);
    column->addWidget(list);
    // The list is the context object, so the connection ends when the list is destroyed.
    QObject::connect(expand, &QAbstractButton::clicked, list, [list, expand] {
        list->setVisible(!list->isVisible());
        // Visibility is read back after the switch, so the glyph follows the new state: 0xE5CE
        // while open, 0xE5CF while closed.
        expand->setGlyph(list->isVisible() ? 0xE5CE : 0xE5CF, 14);
    });
    return tile;
}

// Used by both forms of the body. The heading is added in any case, followed by a note for an
// empty list or by one box per gap.
QWidget *EarningsReviewSection::gaps()
{
    auto *block = new QWidget;
    auto *column = blocks::stretchedColumn(block);
    column->addWidget(blocks::heading(QStringLiteral("Evidence gaps"),
        QStringLiteral("What the review could not see or could not compare.")));
    const json::Array list = tr::objects(_review, "evidence_gaps");
    if (list.empty())
        column->addWidget(
            new StyledText(QStringLiteral("No evidence gaps were recorded."), {12}, &muted));
    for (const json::Value &entry : list) {
        const json::Object &gap = entry.as_object();
        auto *content = new QWidget;
        auto *inside = blocks::stretchedColumn(content);
        auto *head = new QWidget;
        auto *flow = new FlowLayout(head, 8, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(
            new blocks::ReviewChip(er::gapKindLabel(er::str(gap, "kind")), &warningAmber, 0xF02A0));
        // The origin is mentioned only for gaps that the model raised; gaps of other origins carry
        // just the kind chip.
        if (er::str(gap, "origin") == u"model")
            flow->addWidget(
                new StyledText(QStringLiteral("Flagged by the analyst model"), {10.5}, &muted));
        inside->addWidget(head);
        // Subject and reason are optional and bring their own spacing with them, so a gap without
        // them shrinks to its chip line.
        if (const QString subject = er::str(gap, "subject"); !subject.isEmpty()) {
            inside->addSpacing(5);
            inside->addWidget(wrappedText(subject, {12.5, 600}, &ink));
        }
        if (const QString reason = er::str(gap, "reason"); !reason.isEmpty()) {
            inside->addSpacing(2);
            inside->addWidget(new SelectableText(reason, {12, 400, 0, 1.5}, &ink));
        }
        column->addWidget(blocks::paperBox(content, 8));
    }
    return block;
}

} // namespace orvex

#include "moc_earnings_review_section.cpp"
