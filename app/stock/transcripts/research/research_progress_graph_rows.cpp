/*
 * Turns a run's progress and source objects into the rows of the graph and refills the counts line
 * as time passes. The build methods return widgets without a parent, so the caller has to place
 * them in a layout, which then takes them over. While building, they note task marks, source
 * headers, progress texts and the report's parts in guarded pointers, which turn null when a
 * widget is destroyed. Those notes are how a widget can be found again by task or source id, so a
 * new way of making marks should go through buildMark.
 */
#include "app/stock/transcripts/research/research_progress_graph.h"

#include "app/stock/transcripts/research/research_graph_parts.h"
#include "app/stock/transcripts/research/research_graph_view.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>

// The graph's rows: the counts line, the marks, a source's row with its details, the report.
namespace orvex {

namespace tr = transcript_research;
namespace rg = research_graph;

namespace {

// Takes over a layout that has no widget yet. Marks already added to it have no parent until
// setLayout, which makes them children of the box. At the 64 pixels used for a round, two 24 pixel
// marks and their gap of 4 take 52, while a third would need 80 and wraps to the next line.
QWidget *markColumn(int width, QLayout *content)
{
    auto *box = new ResearchMarkField;
    box->setFixedWidth(width);
    box->setLayout(content);
    content->setContentsMargins(0, 0, 0, 0);
    return box;
}

} // namespace

QWidget *ResearchProgressGraph::buildCountsLine()
{
    auto *line = new QWidget;
    line->setAccessibleDescription(QStringLiteral("live region"));
    // The layout has to be installed before the fill, because fillCountsLine reaches it through
    // the line's layout().
    auto *flow = new FlowLayout(line, 12, 7);
    flow->setContentsMargins(0, 0, 0, 0);
    fillCountsLine(line);
    return line;
}

void ResearchProgressGraph::fillCountsLine(QWidget *line)
{
    QList<rg::CountItem> items = rg::countItems(tr::object(_inputs.progress, "counts"));
    // The elapsed time is appended last, so the list has at least one item and a new, empty line
    // never passes for an unchanged one.
    items.append({rg::elapsedText(_inputs.progress, _clock.now()), 12, 400, &muted});
    QLayout *flow = line->layout();
    // The clock changes one text a second: the line keeps its texts while their styles hold.
    bool same = flow->count() == items.size();
    // Reuse needs the same number of items, and at each place a StyledText of the same size and
    // weight. Colour is left out of the test since it can be changed in place.
    for (int i = 0; same && i < flow->count(); ++i) {
        const auto *shown = qobject_cast<StyledText *>(flow->itemAt(i)->widget());
        same = shown && shown->style() == TextStyle {items[i].size, items[i].weight};
    }
    if (same) {
        for (int i = 0; i < flow->count(); ++i) {
            // The loop above has already shown that each item holds a StyledText, so the cast
            // needs no second check.
            auto *shown = static_cast<StyledText *>(flow->itemAt(i)->widget());
            shown->setText(items[i].text);
            if (shown->color() != items[i].color)
                shown->setColor(items[i].color);
        }
        return;
    }
    // Reached on the first fill and when the number or style of the counts changes: the old texts
    // go before the new ones are added, or both sets would show.
    clearLayout(flow);
    for (const rg::CountItem &item : std::as_const(items))
        flow->addWidget(new StyledText(item.text, {item.size, item.weight}, item.color));
}

// Makes the mark for a task and files it under the task's id. A task without an id still gets a
// mark but is left out of _taskNodes, and a second mark for the same id takes the place of the
// first there.
QWidget *ResearchProgressGraph::buildMark(const json::Object &task, int size)
{
    auto *mark = new ResearchMark(*this, task, size);
    const QString id = tr::text(task, "id");
    if (!id.isEmpty()) {
        mark->setObjectName(QStringLiteral("research-mark-") + id);
        _taskNodes.insert(id, mark);
    }
    return mark;
}

// Lists the given tasks one under another, in their order, for an expanded source. Unlike the mark
// fields, it does not filter by phase or round, so in the narrow layout this is where a source's
// compaction tasks can be seen.
QWidget *ResearchProgressGraph::buildDetails(const json::Array &tasks)
{
    auto *details = new QWidget;
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(12, 4, 8, 14);
    column->setSpacing(0);
    for (const json::Value &entry : tasks) {
        const json::Object &task = entry.as_object();
        const rg::StateLook look = rg::stateLook(tr::text(task, "state"));
        const json::Value *dependencies = task.if_contains("dependencies");
        // Anything but an array counts as no dependencies, which also drops the "Joins" text
        // below.
        const qsizetype joined = dependencies && dependencies->is_array()
            ? qsizetype(dependencies->as_array().size())
            : 0;
        // The row is used here for display only: its callback is empty, it takes no focus and the
        // cursor stays an arrow, so it does not look or act like the source rows that expand.
        auto *row = new ResearchSourceRow(false, [] {});
        row->setEnabled(true);
        row->setFocusPolicy(Qt::NoFocus);
        row->setCursor(Qt::ArrowCursor);
        row->setObjectName(QStringLiteral("research-task-") + tr::text(task, "id"));
        row->setAccessibleName(QStringLiteral("%1, %2, %3 dependencies")
                                   .arg(rg::taskLabel(task), look.label)
                                   .arg(joined));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 9);
        line->setSpacing(9);
        line->addWidget(new IconGlyph(researchIcon(look.icon), 14, look.color), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            wrappedText(rg::taskLabel(task) + QStringLiteral(" · ") + look.label, {12}, &ink));
        if (joined > 0)
            texts->addWidget(new StyledText(
                QStringLiteral("Joins %1 evidence nodes").arg(joined), {11}, &muted));
        const QString reason = rg::reasonLabel(tr::text(task, "reason"));
        if (!reason.isEmpty())
            texts->addWidget(new StyledText(reason, {11}, &muted));
        const QString eligible = rg::eligibleText(task);
        if (!eligible.isEmpty())
            texts->addWidget(new StyledText(eligible, {11}, &muted));
        line->addLayout(texts, 1);
        if (const qint64 attempts = tr::integer(task, "attempt_count"); attempts > 0)
            line->addWidget(
                new StyledText(QStringLiteral("%1 attempts").arg(attempts), {11}, &muted), 0,
                Qt::AlignTop);
        column->addWidget(row);
    }
    return details;
}

// Builds one source's block: a clickable row with header and marks, then the details when
// expanded. The rounds list must be the same for each source of a layout, since every round adds a
// column even where this source has no task in it.
QWidget *ResearchProgressGraph::buildSourceRow(const json::Object &source, const QString &progress,
    const json::Array &tasks, const QList<qint64> &rounds)
{
    const QString id = tr::text(source, "id");
    const bool missing = json::isTrue(source, "missing");
    const bool expanded = _expanded.contains(id);
    // Narrowed once to this source's tasks; the extraction marks, the round cells and the details
    // below draw on this list.
    json::Array own;
    for (const json::Value &task : tasks) {
        if (tr::text(task.as_object(), "source_id") == id)
            own.push_back(task);
    }
    auto *block = new QWidget;
    auto *blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(0);
    // The id is captured by value because the click comes long after this call has returned. A
    // missing source gets false here, and below it shows neither an expanded nor a collapsed
    // state.
    auto *row = new ResearchSourceRow(!missing, [this, id] { toggleSource(id); });
    row->setObjectName(QStringLiteral("research-source-") + id);
    const QString kind = rg::kindLabel(source);
    const QString title = tr::text(source, "title");
    // The three values go in with one arg call, so a title that itself contains %2 is not filled
    // in again by the next value.
    row->setAccessibleName(QStringLiteral("%1, %2, %3").arg(title, kind, progress));
    if (!missing)
        row->setAccessibleDescription(
            expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    block->layout()->addWidget(row);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(5);
    const char32_t chevron = missing ? 0xE516 : expanded ? 0xE246 : 0xE15F;
    headerRow->addWidget(new IconGlyph(researchIcon(chevron), 17, &muted), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleText = new StyledText(
        title, {13, json::isTrue(source, "selected") ? 700 : 500}, missing ? &muted : &ink);
    titleText->setMaxLines(2);
    texts->addWidget(titleText);
    auto *progressText = new StyledText(kind + QStringLiteral(" · ") + progress, {11}, &muted);
    progressText->setMaxLines(2);
    texts->addWidget(progressText);
    _progressLabels.insert(id, progressText);
    headerRow->addLayout(texts, 1);
    _sourceNodes.insert(id, header);

    auto *evidence = new ResearchMarkField;
    if (missing) {
        auto *column = new QVBoxLayout(evidence);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new StyledText(QStringLiteral("No evidence"), {11}, &muted));
    } else {
        auto *flow = new FlowLayout(evidence, 5, 5);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const json::Value &task : own) {
            if (tr::text(task.as_object(), "phase") == u"extraction")
                flow->addWidget(buildMark(task.as_object(), 24));
        }
    }
    if (_wide) {
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(5, 13, 5, 13);
        line->setSpacing(0);
        // The fixed header width and the fixed round cells let the columns line up from one source
        // to the next; the evidence field between them takes the remaining width.
        header->setFixedWidth(240);
        line->addWidget(header, 0, Qt::AlignVCenter);
        line->addSpacing(12);
        line->addWidget(evidence, 1, Qt::AlignVCenter);
        for (const qint64 round : rounds) {
            line->addSpacing(12);
            auto *cell = new FlowLayout(nullptr, 4, 4);
            for (const json::Value &task : own) {
                const json::Object &t = task.as_object();
                if (tr::text(t, "phase") == u"compaction" && tr::integer(t, "round") == round)
                    cell->addWidget(buildMark(t, 24));
            }
            line->addWidget(markColumn(64, cell), 0, Qt::AlignVCenter);
        }
    } else {
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(5, 13, 5, 13);
        column->setSpacing(10);
        column->addWidget(header);
        // The indent matches the header: a 17 pixel icon and a gap of 5 make 22, so the marks
        // start beneath the title.
        evidence->setContentsMargins(22, 0, 0, 0);
        column->addWidget(evidence);
    }
    if (expanded)
        blockColumn->addWidget(buildDetails(own));
    return block;
}

// Stacks the report's mark, its name and its status. The mark and the status text are kept in
// members as well, so that both can be reached after the node is built.
QWidget *ResearchProgressGraph::buildReportNode(const json::Array &tasks)
{
    const json::Object task = rg::reportTask(tasks);
    auto *node = new ResearchMarkField;
    auto *column = new QVBoxLayout(node);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _reportMark = buildMark(task, 40);
    column->addWidget(_reportMark, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(
        new StyledText(QStringLiteral("Report"), {15, 600}, &ink), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    const QString status = rg::reportStatus(tr::text(task, "state"));
    _reportStatus = new StyledText(status, {11}, &muted);
    _reportStatus->setAlignment(Qt::AlignCenter);
    column->addWidget(_reportStatus, 0, Qt::AlignHCenter);
    // The status is spoken as part of the node's name, so a change to the visible status text
    // alone leaves this name behind.
    node->setAccessibleName(QStringLiteral("Report, ") + status);
    return node;
}

} // namespace orvex
