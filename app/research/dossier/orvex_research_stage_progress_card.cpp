/*
 * Builds the card that tells how a research run is getting on. The constructor turns the run and
 * its stages into an explanation, then stacks title, body, stage counts, coloured cells and a
 * connection line from top to bottom, leaving out the parts that have nothing to say. None of the
 * passed values is kept, so newer progress needs a new card. Painting only draws the frame behind
 * the child widgets.
 */
#include "app/research/dossier/orvex_research_stage_progress_card.h"

#include "app/research/dossier/orvex_research_dossier_rules.h"
#include "app/research/dossier/orvex_research_mark.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"
#include "app/research/report/orvex_research_node_labels.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/research/report/orvex_research_stage_order.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/flow_layout.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QPainter>

#include <algorithm>

namespace orvex {

namespace {

constexpr int kCellSize = 12;
constexpr int kDotSize = 8;
constexpr int kBodyMaxWidth = 680;

// A run that is simply under way shows the accent dot.
ColorGetter toneColor(OrvexResearchTone tone)
{
    // Both branches give a getter and not a colour, so the dot looks its colour up when it paints.
    return tone == OrvexResearchTone::neutral ? &accent : orvexResearchToneColor(tone);
}

// The list is taken by value because it is sorted here; the caller's order stays as it was. The
// returned widget has no parent until the caller adds it to a layout.
QWidget *stageCells(QList<OrvexResearchStageView> stages)
{
    // The comparison gives a negative, zero or positive number, and the test below zero makes it
    // the strict ordering a sort needs. Stages that compare equal keep the order they came in.
    std::ranges::stable_sort(stages,
        [](const auto &a, const auto &b) { return orvexResearchStageSortCompare(a, b) < 0; });
    auto *cells = new QWidget;
    cells->setObjectName(QStringLiteral("orvex-research-stage-cells"));
    auto *flow = new FlowLayout(cells, 4, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const OrvexResearchStageView &stage : stages) {
        auto *cell = new OrvexResearchMark(orvexResearchStageCellColor(stage.status), kCellSize, 3);
        cell->setObjectName(QStringLiteral("orvex-research-stage-cell-") + stage.rawNodeKey);
        // The cell itself shows the status by colour alone, so the tooltip and the accessible name
        // put stage and status into words.
        const QString label = orvexResearchNodeLabel(stage.rawNodeKey, stage.nodeKey)
            + QStringLiteral(": ") + orvexResearchStageStatusLabel(stage.status, stage.rawStatus);
        cell->setToolTip(label);
        cell->setAccessibleName(label);
        flow->addWidget(cell);
    }
    return cells;
}

} // namespace

OrvexResearchStageProgressCard::OrvexResearchStageProgressCard(const OrvexResearchRunView &run,
    const QList<OrvexResearchStageView> &stages, std::optional<std::chrono::milliseconds> elapsed,
    OrvexResearchConnectionMode connection, const std::optional<QString> &notice, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("orvex-research-stage-progress"));
    const OrvexResearchExplanation explanation = explainOrvexResearchRun(run, stages);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // Half of the dot size as radius, 8 / 2.0 = 4, makes the mark a round dot.
    titleRow->addWidget(
        new OrvexResearchMark(toneColor(explanation.tone), kDotSize, kDotSize / 2.0));
    auto *title = new StyledText(explanation.title, {14, 700}, &ink);
    title->setObjectName(QStringLiteral("orvex-research-progress-title"));
    title->setMaxLines(2);
    // The stretch gives the title all spare width, which pushes the elapsed time to the right
    // edge.
    titleRow->addWidget(title, 1);
    // Without a known duration the row has no time label at all, not a zero.
    if (elapsed) {
        auto *time = new StyledText(
            QStringLiteral("Elapsed ") + formatOrvexResearchElapsed(*elapsed), {11.5, 500}, &muted);
        time->setObjectName(QStringLiteral("orvex-research-elapsed"));
        titleRow->addWidget(time);
    }
    column->addLayout(titleRow);

    auto *body = new StyledText(explanation.body, {13, 400}, &ink);
    body->setObjectName(QStringLiteral("orvex-research-progress-body"));
    body->setMaxLines(8);
    // The cap keeps lines of body text readable on a wide card.
    body->setMaximumWidth(kBodyMaxWidth);
    column->addWidget(body);
    // Only once it has a parent: a widget shown without one becomes a window of its own.
    body->setVisible(!explanation.body.isEmpty());

    // An empty list means that nothing was reported, so one sentence stands in for both the counts
    // and the cells.
    if (stages.isEmpty()) {
        column->addWidget(new StyledText(
            QStringLiteral("Stage progress has not been reported yet."), {12.5, 400}, &muted));
    } else {
        auto *counts
            = new StyledText(orvexResearchProgressCountsText(orvexResearchStageTotals(stages),
                                 orvexResearchRunEndedWithoutSuccess(run.status)),
                {12.5, 500}, &ink);
        counts->setObjectName(QStringLiteral("orvex-research-progress-counts"));
        counts->setMaxLines(3);
        column->addWidget(counts);
        column->addWidget(stageCells(stages));
    }

    // The line depends on the connection and the notice alone, so it can appear even when no
    // stages are known; an empty text adds no row.
    if (const QString status = orvexResearchProgressStatusLine(connection, notice);
        !status.isEmpty()) {
        auto *line = new StyledText(status, {11.5, 400}, &muted);
        line->setObjectName(QStringLiteral("orvex-research-connection"));
        line->setMaxLines(3);
        column->addWidget(line);
    }
}

void OrvexResearchStageProgressCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(line(), 1));
    painter.setBrush(surface());
    // The half-pixel inset keeps the outline inside the widget: on a card 200 wide the right edge
    // lies at 199.5 and its stroke covers 199 to 200.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace orvex

#include "moc_orvex_research_stage_progress_card.cpp"
