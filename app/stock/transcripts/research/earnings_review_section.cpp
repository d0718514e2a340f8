#include "app/stock/transcripts/research/earnings_review_section.h"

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

namespace {

// A small tinted label with an optional icon.
class ReviewChip : public QWidget {
public:
    ReviewChip(const QString &label, ColorGetter color, char32_t icon) : _color(color)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        if (icon != 0)
            row->addWidget(new IconGlyph(researchIcon(icon), 13, color));
        row->addWidget(new StyledText(label, {11, 600}, color));
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = _color();
        fill.setAlphaF(0.1f);
        QColor border = _color();
        border.setAlphaF(0.35f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    ColorGetter _color;
};

// A citation: tapping opens its source when the run froze it.
class CitationArea : public QWidget {
public:
    explicit CitationArea(std::function<void()> open) : _open(std::move(open))
    {
        if (_open)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (_open && event->button() == Qt::LeftButton && rect().contains(event->pos()))
            _open();
    }

private:
    std::function<void()> _open;
};

// Rebuilds its rows when its width crosses the wide threshold.
class GuidanceBox : public FramedGroup {
public:
    GuidanceBox(std::function<void(QVBoxLayout *, bool)> build, bool &wide)
        : FramedGroup(nullptr, 4), _build(std::move(build)), _wide(wide)
    {
        _rows = new QVBoxLayout(this);
        _rows->setContentsMargins(1, 1, 1, 1);
        _rows->setSpacing(0);
        _build(_rows, _wide);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        FramedGroup::resizeEvent(event);
        const bool wide = er::guidanceIsWide(width());
        if (wide == _wide)
            return;
        _wide = wide;
        clearLayout(_rows);
        _build(_rows, wide);
    }

private:
    std::function<void(QVBoxLayout *, bool)> _build;
    bool &_wide;
    QVBoxLayout *_rows;
};

QWidget *heading(const QString &title, const QString &caption = {})
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(2);
    column->addWidget(new StyledText(title, {14, 700}, &ink));
    if (!caption.isEmpty())
        column->addWidget(wrappedText(caption, {11.5}, &muted));
    return box;
}

QWidget *paperBox(QWidget *content, int gapBelow)
{
    auto *outer = new QWidget;
    auto *outerColumn = new QVBoxLayout(outer);
    outerColumn->setContentsMargins(0, 0, 0, gapBelow);
    auto *box = new FramedGroup(&paper, 4);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(content);
    outerColumn->addWidget(box);
    return outer;
}

QVBoxLayout *stretchedColumn(QWidget *owner, QMargins margins = {})
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    return column;
}

} // namespace

EarningsReviewSection::EarningsReviewSection(
    const json::Object &review, const json::Array &sources, SourceOpener onSource, QWidget *parent)
    : QWidget(parent), _review(review), _sources(sources), _onSource(std::move(onSource))
{
    setObjectName(QStringLiteral("earnings-review"));
    auto *column = stretchedColumn(this);
    const bool completed = er::str(_review, "status") == u"completed";
    SectionCardOptions options;
    options.icon = 0xF045;
    options.padding = {10, 10, 10, 10};
    if (completed)
        options.subtitle = er::subtitle(tr::object(_review, "comparison")).value_or(QString());
    column->addWidget(new SectionCard(completed ? QStringLiteral("Earnings review")
                                                : QStringLiteral("Earnings review unavailable"),
        buildBody(), options));
}

QWidget *EarningsReviewSection::buildBody()
{
    auto *body = new QWidget;
    auto *column = stretchedColumn(body);
    if (er::str(_review, "status") != u"completed") {
        const QString reason = er::str(_review, "reason");
        column->addWidget(new SelectableText(reason.isEmpty()
                ? QStringLiteral("The earnings review could not be produced for this run.")
                : reason,
            {13, 400, 0, 1.6}, &ink));
        column->addSpacing(6);
        column->addWidget(wrappedText(
            QStringLiteral("The transcript analysis below is unaffected."), {12}, &muted));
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
    if (QWidget *tile = comparisonTile())
        column->addWidget(tile);
    column->addSpacing(12);
    column->addWidget(gaps());
    return body;
}

QWidget *EarningsReviewSection::guidanceTable()
{
    auto *block = new QWidget;
    auto *column = stretchedColumn(block);
    column->addWidget(heading(QStringLiteral("Results versus guidance"),
        QStringLiteral("What management committed to, and what the results show.")));
    const json::Array items = tr::objects(_review, "guidance_delivery");
    if (items.empty()) {
        column->addWidget(
            paperBox(new StyledText(QStringLiteral("No assessable guidance"), {12}, &muted), 0));
    } else {
        _guidance = new GuidanceBox(
            [this, items](QVBoxLayout *rows, bool wide) {
                if (wide) {
                    auto *header = new FilledBox(&paper);
                    auto *cells = new QHBoxLayout(header);
                    cells->setContentsMargins(0, 0, 0, 0);
                    cells->setSpacing(0);
                    const auto cell = [](const QString &text) {
                        auto *box = new QWidget;
                        stretchedColumn(box, {10, 10, 10, 10})
                            ->addWidget(new StyledText(text, {11, 600}, &ink));
                        return box;
                    };
                    QWidget *state = cell(QStringLiteral("State"));
                    state->setFixedWidth(132);
                    cells->addWidget(state);
                    cells->addWidget(cell(QStringLiteral("Management guidance")), 1);
                    cells->addWidget(cell(QStringLiteral("Result")), 1);
                    cells->addWidget(cell(QStringLiteral("Quoted evidence")), 1);
                    rows->addWidget(header);
                }
                for (std::size_t i = 0; i < items.size(); ++i)
                    rows->addWidget(guidanceRow(items[i].as_object(), int(i)));
            },
            _guidanceWide);
        column->addWidget(_guidance);
    }
    column->addSpacing(12);
    return block;
}

QWidget *EarningsReviewSection::guidanceRow(const json::Object &item, int index)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("earnings-review-guidance-%1").arg(index));
    const er::Look look = er::stateFor(er::str(item, "status"));
    auto *chip = new ReviewChip(look.label, look.color, look.icon);
    chip->setObjectName(QStringLiteral("earnings-review-state-%1").arg(index));

    auto *guidance = new QWidget;
    auto *guidanceColumn = stretchedColumn(guidance);
    guidanceColumn->addWidget(
        new SelectableText(er::str(item, "guidance"), {12.5, 600, 0, 1.5}, &ink));
    guidanceColumn->addSpacing(4);
    guidanceColumn->addWidget(wrappedText(er::periodLine(item), {11}, &muted));
    const QString definition = er::str(item, "definition");
    if (!definition.isEmpty() && definition != u"not stated") {
        guidanceColumn->addSpacing(3);
        guidanceColumn->addWidget(
            wrappedText(QStringLiteral("Measure: ") + definition, {11, 400, 0, 1.4}, &muted));
    }
    auto *line = new QWidget; // the rule along the row's top
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colors = line->palette();
    colors.setColor(QPalette::Window, orvex::line());
    line->setPalette(colors);

    auto *outer = stretchedColumn(row);
    outer->addWidget(line);
    if (_guidanceWide) {
        auto *cells = new QHBoxLayout;
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
        const auto padded = [](QWidget *content, int width = 0) {
            auto *cell = new QWidget;
            auto *column = stretchedColumn(cell, {10, 10, 10, 10});
            column->addWidget(content, 0, Qt::AlignTop);
            column->addStretch(1);
            if (width > 0)
                cell->setFixedWidth(width);
            return cell;
        };
        auto *chipCell = new QWidget;
        auto *chipColumn = stretchedColumn(chipCell);
        chipColumn->addWidget(chip, 0, Qt::AlignLeft);
        cells->addWidget(padded(chipCell, 132));
        cells->addWidget(padded(guidance), 1);
        cells->addWidget(padded(resultCell(item)), 1);
        cells->addWidget(padded(evidenceCell(item)), 1);
        outer->addLayout(cells);
    } else {
        auto *stack = new QVBoxLayout;
        stack->setContentsMargins(12, 12, 12, 12);
        stack->setSpacing(0);
        stack->addWidget(chip, 0, Qt::AlignLeft);
        stack->addSpacing(8);
        stack->addWidget(guidance);
        stack->addSpacing(10);
        stack->addWidget(resultCell(item));
        stack->addSpacing(8);
        stack->addWidget(evidenceCell(item));
        outer->addLayout(stack);
    }
    return row;
}

QWidget *EarningsReviewSection::resultCell(const json::Object &item)
{
    auto *cell = new QWidget;
    auto *column = stretchedColumn(cell);
    const QString result = er::str(item, "result");
    const QString value = er::str(item, "result_value");
    const QStringList ids = er::refs(item);
    const QString reconciliation = er::str(item, "reconciliation");
    if (result.isEmpty() && value.isEmpty() && ids.isEmpty()
        && tr::objects(item, "result_citations").empty())
        column->addWidget(new StyledText(QStringLiteral("No result evidence yet"), {12}, &muted));
    if (!result.isEmpty())
        column->addWidget(new SelectableText(result, {12.5, 400, 0, 1.5}, &ink));
    if (!value.isEmpty()) {
        column->addSpacing(3);
        column->addWidget(new StyledText(value, {12, 600}, &ink));
    }
    if (QWidget *chips = references(ids))
        column->addWidget(chips);
    if (!reconciliation.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(wrappedText(reconciliation, {11, 400, 0, 1.4, true}, &muted));
    }
    return cell;
}

QWidget *EarningsReviewSection::evidenceCell(const json::Object &item)
{
    auto *cell = new QWidget;
    auto *column = stretchedColumn(cell);
    const json::Array promise = tr::objects(item, "promise_citations");
    const json::Array result = tr::objects(item, "result_citations");
    const auto group = [&](const QString &title, const json::Array &citations) {
        column->addSpacing(2);
        column->addWidget(new StyledText(title, {10.5, 600}, &muted));
        column->addWidget(citationList(citations));
    };
    if (!promise.empty())
        group(QStringLiteral("Promise"), promise);
    if (!result.empty())
        group(QStringLiteral("Result"), result);
    if (promise.empty() && result.empty())
        column->addWidget(new StyledText(QStringLiteral("No source quotation"), {11}, &muted));
    return cell;
}

QWidget *EarningsReviewSection::citationList(const json::Array &citations)
{
    auto *list = new QWidget;
    auto *column = stretchedColumn(list);
    for (const json::Value &entry : citations)
        column->addWidget(citation(entry.as_object()));
    return list;
}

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
    QString title = QStringLiteral("Source not frozen");
    QString date;
    if (source) {
        title = er::str(*source, "title");
        if (title.isEmpty())
            title = id;
        date = er::str(*source, "date");
    }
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
        quoted->setMaxLines(3);
        texts->addWidget(quoted);
    }
    texts->addWidget(new StyledText(date.isEmpty() ? title : title + QStringLiteral(" · ") + date,
        {11}, source ? &accent : &negative));
    row->addLayout(texts, 1);
    return area;
}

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
        inside->addWidget(new StyledText(
            row == rows.constEnd() ? id : er::comparisonRowSummary(*row), {11}, &ink));
        flow->addWidget(chip);
    }
    return box;
}

QWidget *EarningsReviewSection::claims(const QString &title, const json::Array &list)
{
    auto *block = new QWidget;
    auto *column = stretchedColumn(block, {0, 6, 0, 8});
    column->addWidget(heading(title));
    addClaims(column, list);
    return block;
}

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
    auto *column = stretchedColumn(block, {0, 0, 0, 14});
    auto *head = new QWidget;
    auto *flow = new FlowLayout(head, 8, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString basis = er::str(item, "basis");
    const er::Look look = er::basisLook(basis);
    flow->addWidget(new ReviewChip(look.label, look.color, 0));
    column->addWidget(head);
    column->addSpacing(5);
    column->addWidget(new SelectableText(er::str(item, "text"), {13, 400, 0, 1.6}, &ink));
    if (QWidget *chips = references(er::refs(item)))
        column->addWidget(chips);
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
    auto *column = stretchedColumn(block, {0, 6, 0, 8});
    column->addWidget(heading(QStringLiteral("Thesis implications"),
        er::str(implications, "scope") == u"saved_thesis"
            ? QStringLiteral("Against your saved thesis")
            : QStringLiteral("General reading, no saved thesis")));
    const json::Array list = tr::objects(implications, "claims");
    addClaims(column, list);
    const json::Array triggers = tr::objects(implications, "triggers");
    if (triggers.empty())
        return block;
    auto *title
        = new StyledText(QStringLiteral("Triggers to check against next quarter"), {12, 600}, &ink);
    title->setContentsMargins(0, 0, 0, 6);
    column->addWidget(title);
    const QHash<QString, json::Object> rows = er::rowsById(tr::object(_review, "comparison"));
    for (const json::Value &entry : triggers) {
        const json::Object &trigger = entry.as_object();
        auto *content = new QWidget;
        auto *inside = stretchedColumn(content);
        auto *head = new QWidget;
        auto *flow = new FlowLayout(head, 8, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(new StyledText(er::str(trigger, "metric"), {12.5, 600}, &ink));
        const bool confirms = er::str(trigger, "effect") == u"confirms";
        flow->addWidget(confirms
                ? new ReviewChip(QStringLiteral("Confirms"), &positive, 0xE156)
                : new ReviewChip(QStringLiteral("Invalidates"), &negative, 0xE16A));
        inside->addWidget(head);
        inside->addSpacing(4);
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
        if (!baseline.isEmpty() && rows.contains(baseline))
            inside->addWidget(references({baseline}));
        column->addWidget(paperBox(content, 8));
    }
    return block;
}

QWidget *EarningsReviewSection::comparisonTile()
{
    const json::Object comparison = tr::object(_review, "comparison");
    const json::Value *available = comparison.if_contains("available");
    const json::Array rows = tr::objects(comparison, "rows");
    if (!available || !available->is_bool() || !available->get_bool() || rows.empty())
        return nullptr;
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("earnings-review-comparison"));
    auto *column = stretchedColumn(tile);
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
    auto *lines = stretchedColumn(list, {0, 0, 0, 8});
    for (const json::Value &row : rows) {
        auto *summary = new SelectableText(er::comparisonRowSummary(row.as_object()), {12}, &ink);
        summary->setContentsMargins(0, 3, 0, 3);
        lines->addWidget(summary);
    }
    list->setVisible(false);
    column->addWidget(list);
    QObject::connect(expand, &QAbstractButton::clicked, list, [list, expand] {
        list->setVisible(!list->isVisible());
        expand->setGlyph(list->isVisible() ? 0xE5CE : 0xE5CF, 14);
    });
    return tile;
}

QWidget *EarningsReviewSection::gaps()
{
    auto *block = new QWidget;
    auto *column = stretchedColumn(block);
    column->addWidget(heading(QStringLiteral("Evidence gaps"),
        QStringLiteral("What the review could not see or could not compare.")));
    const json::Array list = tr::objects(_review, "evidence_gaps");
    if (list.empty())
        column->addWidget(
            new StyledText(QStringLiteral("No evidence gaps were recorded."), {12}, &muted));
    for (const json::Value &entry : list) {
        const json::Object &gap = entry.as_object();
        auto *content = new QWidget;
        auto *inside = stretchedColumn(content);
        auto *head = new QWidget;
        auto *flow = new FlowLayout(head, 8, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(
            new ReviewChip(er::gapKindLabel(er::str(gap, "kind")), &warningAmber, 0xF02A0));
        if (er::str(gap, "origin") == u"model")
            flow->addWidget(
                new StyledText(QStringLiteral("Flagged by the analyst model"), {10.5}, &muted));
        inside->addWidget(head);
        if (const QString subject = er::str(gap, "subject"); !subject.isEmpty()) {
            inside->addSpacing(5);
            inside->addWidget(wrappedText(subject, {12.5, 600}, &ink));
        }
        if (const QString reason = er::str(gap, "reason"); !reason.isEmpty()) {
            inside->addSpacing(2);
            inside->addWidget(new SelectableText(reason, {12, 400, 0, 1.5}, &ink));
        }
        column->addWidget(paperBox(content, 8));
    }
    return block;
}

} // namespace orvex
