/*
 * Builds the cards of the inspect view from parsed diagnostics, one function for each card. Each
 * function fills a fresh body column and passes it to sectionCard, which adds the title and the
 * object name. Wording and facts come from the shared text helpers, so what is decided here is
 * mainly order, colour and which sentence stands in for missing data. Nothing is stored or
 * updated: the widgets show the values passed in, and a new report needs new cards. Bodies and
 * rows are created without a parent and get one when they are added.
 */
#include "app/research/inspect/orvex_research_inspect_sections.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"
#include "app/research/orvex_research_wire_enum.h"
#include "app/research/report/orvex_research_dossier_blocks.h"
#include "app/research/report/orvex_research_node_labels.h"
#include "app/ui/flow_layout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kGap = 12;
constexpr int kStageLabelWidth = 170;

QWidget *sectionCard(const QString &title, const char *key, QWidget *body)
{
    return new OrvexResearchSectionCard(title, {}, body, QLatin1String(key));
}

// A body whose column the section fills.
std::pair<QWidget *, QVBoxLayout *> sectionBody(int spacing = 4)
{
    // The body has no owner yet, so every caller has to pass it to sectionCard or add it to
    // another column.
    auto *body = new QWidget;
    QVBoxLayout *column = builderColumn(body, spacing);
    // Wrapping lines take the whole width.
    column->setAlignment(Qt::AlignTop);
    return {body, column};
}

QString explained(const QString &explanation)
{
    // Covers codes that arrive without an explanation, for reasons and failures alike, so no empty
    // line appears.
    return explanation.isEmpty() ? kOrvexResearchUnexplainedCode : explanation;
}

QWidget *stageRow(const OrvexResearchDiagnosticsStage &stage)
{
    auto *row = new QWidget;
    // The name uses the text as sent, so stages whose enum is unknown still get names of their
    // own.
    row->setObjectName(QStringLiteral("orvex-research-inspect-stage-") + stage.nodeText);
    auto *flow = new FlowLayout(row, 12, 2);
    QLabel *label
        = inspectText(orvexResearchNodeLabel(stage.nodeText, stage.node), &ink, {12, 600});
    // One fixed width for the labels lets the first part start at the same place in each row.
    label->setFixedWidth(kStageLabelWidth);
    flow->addWidget(label);
    for (const QString &part : orvexResearchStageRowParts(stage)) {
        QLabel *text = inspectText(part, &ink);
        // Each part is a separate item of the flow and keeps its words on one line.
        text->setWordWrap(false);
        flow->addWidget(text);
    }
    if (stage.leaseExpired) {
        QLabel *expired = inspectText(QStringLiteral("Claim expired"), &warningAmber);
        expired->setWordWrap(false);
        flow->addWidget(expired);
    }
    return row;
}

} // namespace

QWidget *orvexResearchReadinessSection(const OrvexResearchDiagnosticsReadiness &readiness)
{
    auto [body, column] = sectionBody();
    const OrvexResearchDiagnosticsActivity &activity = readiness.activity;
    // The summary comes first; an empty one is replaced by a sentence, so the card never opens
    // with a blank line.
    column->addWidget(
        inspectText(readiness.summary.isEmpty() ? QStringLiteral("No summary was reported.")
                                                : readiness.summary,
            &ink));
    column->addSpacing(kGap);
    // The state text chooses both the title and the colour: amber when the state counts as
    // alarming, ink otherwise.
    column->addWidget(inspectText(orvexResearchActivityTitle(activity.state),
        isOrvexResearchActivityAlarming(activity.state) ? &warningAmber : &ink, {12, 700},
        QStringLiteral("orvex-research-inspect-activity")));
    // Tests whether there is a value, not how large it is, so a wait of 0 seconds is still shown.
    if (activity.waitingSeconds) {
        column->addWidget(inspectText(orvexResearchWaitingText(*activity.waitingSeconds), &muted,
            {12}, QStringLiteral("orvex-research-inspect-waiting")));
    }
    column->addWidget(inspectText(activity.observation.isEmpty()
            ? QStringLiteral("Activity telemetry is unavailable for this run.")
            : activity.observation,
        &ink));
    // The note is passed on even when empty, leaving its wording to the helper.
    column->addWidget(inspectText(orvexResearchWorkerHealthText(activity.workerHealthNote), &muted,
        {12}, QStringLiteral("orvex-research-inspect-worker-health")));
    for (const OrvexResearchDiagnosticsReason &reason : readiness.reasons) {
        column->addSpacing(kGap);
        column->addWidget(inspectText(explained(reason.explanation), &ink));
        // The warning comes in addition to the explanation. A reason that is not known and has no
        // explanation shows the general sentence, this amber line and then the code.
        if (!reason.known)
            column->addWidget(
                inspectText(QStringLiteral("Unrecognised readiness code"), &warningAmber));
        column->addWidget(orvexResearchTechnicalCode(reason.code));
    }
    return sectionCard(
        QStringLiteral("Where this run stands"), "orvex-research-inspect-readiness", body);
}

QWidget *orvexResearchFailuresSection(const QList<OrvexResearchDiagnosticsFailure> &failures)
{
    // Two levels of spacing: 12 between failures here, and the default of 4 between the lines of
    // one failure.
    auto [body, column] = sectionBody(kGap);
    for (const OrvexResearchDiagnosticsFailure &failure : failures) {
        auto [item, lines] = sectionBody();
        // Two failures of the same category would share this name, so a lookup by name finds just
        // one of them.
        item->setObjectName(QStringLiteral("orvex-research-failure-") + failure.category);
        lines->addWidget(inspectText(orvexResearchFailureTitle(failure),
            failure.known ? &negative : &warningAmber, {12, 700}));
        // Without stages the whole line is left out, rather than showing "Stages: " with nothing
        // after it.
        if (!failure.stages.isEmpty()) {
            QStringList labels;
            // Failures carry only the texts, so the enum that the label helper needs is read here,
            // at the time of drawing.
            for (const QString &stage : failure.stages)
                labels.append(orvexResearchNodeLabel(
                    stage, research::fromWire<OrvexResearchNodeKey>(QStringView(stage))));
            lines->addWidget(inspectText(
                QStringLiteral("Stages: ") + labels.join(QStringLiteral(", ")), &muted));
        }
        lines->addWidget(inspectText(explained(failure.explanation), &ink));
        // The category as sent stays within reach even when the title above words it differently.
        lines->addWidget(orvexResearchTechnicalCode(failure.category));
        column->addWidget(item);
    }
    return sectionCard(QStringLiteral("What went wrong"), "orvex-research-inspect-failures", body);
}

QWidget *orvexResearchStagesSection(const QList<OrvexResearchDiagnosticsStage> &stages)
{
    auto [body, column] = sectionBody(6);
    // The card is built for an empty list too, with a sentence instead of rows.
    if (stages.isEmpty())
        column->addWidget(inspectText(QStringLiteral("No stages have been recorded."), &muted));
    for (const OrvexResearchDiagnosticsStage &stage : stages)
        column->addWidget(stageRow(stage));
    return sectionCard(QStringLiteral("Stages"), "orvex-research-inspect-stages", body);
}

QWidget *orvexResearchSpendSection(const OrvexResearchDiagnosticsSpend &spend)
{
    auto [body, column] = sectionBody(6);
    column->addWidget(new OrvexResearchFactRows(orvexResearchSpendFacts(spend)));
    // Notes follow the facts in the order the helper gives them, each with its own tone and object
    // name.
    for (const OrvexResearchInspectNote &note : orvexResearchSpendNotes(spend))
        column->addWidget(
            inspectText(note.text, orvexResearchToneColor(note.tone), {12}, note.key));
    return sectionCard(QStringLiteral("Spend"), "orvex-research-inspect-spend", body);
}

QWidget *orvexResearchSizingSection(const OrvexResearchDiagnosticsSizing &sizing)
{
    auto [body, column] = sectionBody(6);
    // The flag decides, not the list: roles sent along with available set to false are not shown.
    if (!sizing.available) {
        column->addWidget(inspectText(sizing.note.isEmpty()
                ? QStringLiteral("Input sizes are unavailable for this run.")
                : sizing.note,
            &ink));
    } else {
        // Here the note only accompanies the rows, so it is muted and may be missing; above it
        // stands in for them and uses the ink colour.
        if (!sizing.note.isEmpty())
            column->addWidget(inspectText(sizing.note, &muted));
        QList<OrvexResearchFact> facts;
        for (const OrvexResearchDiagnosticsRoleFit &fit : sizing.roles)
            facts.append(orvexResearchRoleFitFact(fit));
        column->addWidget(new OrvexResearchFactRows(facts));
    }
    return sectionCard(
        QStringLiteral("Input versus context limit"), "orvex-research-inspect-sizing", body);
}

QWidget *orvexResearchAttemptsSection(const OrvexResearchDiagnosticsAttemptSection &attempts)
{
    auto [body, column] = sectionBody(6);
    // An empty list gives an empty grid and no sentence of its own, unlike the stages card, so a
    // caller who wants no blank card has to check first.
    QList<OrvexResearchFact> facts;
    for (const OrvexResearchDiagnosticsAttempt &attempt : attempts.items)
        facts.append(orvexResearchAttemptFact(attempt));
    column->addWidget(new OrvexResearchFactRows(facts));
    // Placed after the rows, where the list breaks off.
    if (attempts.truncated)
        column->addWidget(inspectText(QStringLiteral("Older attempts are not shown."), &muted));
    return sectionCard(
        QStringLiteral("Attempts and retries"), "orvex-research-inspect-attempts", body);
}

} // namespace orvex
