/*
 * Lays out the record of a run as a column of cards. The texts come from the provenance rules as
 * lists of label and value facts, which factRows turns into a grid, so wording and layout stay
 * apart. Capture, configuration, versions, model plan and stages get a card in every case, with a
 * message where the plan or the stages are empty; loaded reports and cited sources get one only
 * when there are any. The published report is optional and supplies just its "provenance" member.
 */
#include "app/research/dossier/layers/orvex_research_provenance_layer.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/dossier/layers/orvex_research_provenance_rules.h"
#include "app/research/orvex_research_json.h"
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/research/report/orvex_research_node_labels.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/research/report/orvex_research_stage_order.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace orvex {

namespace {

// Each card has a grid of its own, so a fixed label width is what lines the values up from card to
// card.
constexpr int kFactLabelWidth = 170;
constexpr int kStageLabelWidth = 220;

QWidget *factRows(const QList<OrvexResearchProvenanceFact> &facts)
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(0, kFactLabelWidth);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const OrvexResearchProvenanceFact &fact : facts) {
        auto *label = builderText(fact.label, {12, 400}, &muted);
        label->setFixedWidth(kFactLabelWidth);
        // Missing values are recognised by their exact wording, so this text must stay the same as
        // the one the rules write. A value that merely contains it, such as "Not recorded ·
        // generation 3", is shown as an ordinary one.
        const bool missing = fact.value == u"Not recorded";
        QLabel *value = nullptr;
        if (fact.monospace) {
            value = orvexResearchMonoText(fact.value, 12, missing ? &muted : &ink);
        } else {
            TextStyle style {12.5};
            style.italic = missing;
            value = selectableBuilderText(fact.value, style, missing ? &muted : &ink);
        }
        // The monospace text is made without a style argument, so the slant is set on the finished
        // label, which serves both kinds.
        QFont font = value->font();
        font.setItalic(missing);
        value->setFont(font);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
    return box;
}

QWidget *card(const QString &title, QWidget *body, const char *key, const QString &subtitle = {})
{
    return new OrvexResearchSectionCard(title, subtitle, body, QString::fromLatin1(key));
}

QWidget *captureCard(const OrvexResearchRunView &run)
{
    auto *explanation
        = selectableBuilderText(orvexResearchInputModeExplanation(run), {13, 400}, &ink);
    explanation->setObjectName(QStringLiteral("orvex-research-provenance-input-mode"));
    return card(QStringLiteral("How the evidence was captured"),
        orvexResearchLayerColumn({explanation, factRows(orvexResearchCaptureFacts(run))}, 10),
        "orvex-research-provenance-capture");
}

QWidget *modelPlanCard(const OrvexResearchRunView &run)
{
    const QList<OrvexResearchModelPlanRow> rows = orvexResearchModelPlanRows(run.resolvedPlan);
    QWidget *body = nullptr;
    // A plan may hold entries and still give no rows, since entries that are not objects are
    // dropped.
    if (rows.isEmpty()) {
        body = builderText(
            QStringLiteral("The model plan was not recorded for this run."), {13, 400}, &muted);
    } else {
        QList<OrvexResearchProvenanceFact> facts;
        // Works on a copy because replace() edits in place: the role "risk_judge" is shown as
        // "risk judge" and the row keeps its key.
        for (const OrvexResearchModelPlanRow &row : rows)
            facts.append({QString(row.role).replace(u'_', u' '), orvexResearchModelPlanText(row)});
        body = factRows(facts);
    }
    return card(QStringLiteral("Model plan"), body, "orvex-research-provenance-models",
        QStringLiteral("Requested and resolved models, frozen when the run started."));
}

QWidget *stagesCard(const OrvexResearchRunView &run, const QList<OrvexResearchStageView> &stages)
{
    const QString title = QStringLiteral("Stages (%1)").arg(stages.size());
    if (stages.isEmpty()) {
        return card(title,
            builderText(
                QStringLiteral("Stage progress has not been reported yet."), {13, 400}, &muted),
            "orvex-research-provenance-stages");
    }
    // Sorts pointers, which leaves the caller's list in its order and copies no stage. They point
    // into `stages`, which must not change during this function.
    QList<const OrvexResearchStageView *> sorted;
    for (const OrvexResearchStageView &stage : stages)
        sorted.append(&stage);
    // Stages that compare as equal keep the order the run reported them in.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto *a, const auto *b) { return orvexResearchStageSortCompare(*a, *b) < 0; });
    QList<QWidget *> rows;
    for (const OrvexResearchStageView *stage : sorted) {
        auto *row = new QWidget;
        // Each stage has its own flow, so its parts can wrap in a narrow window. The fixed label
        // width below makes the statuses start at the same place.
        auto *flow = new FlowLayout(row, 10, 4);
        auto *label = builderText(
            orvexResearchNodeLabel(stage->rawNodeKey, stage->nodeKey), {12.5, 600}, &ink);
        label->setFixedWidth(kStageLabelWidth);
        flow->addWidget(label);
        flow->addWidget(new StyledText(
            orvexResearchStageStatusLabel(stage->status, stage->rawStatus), {12.5, 400}, &ink));
        flow->addWidget(new StyledText(orvexResearchAttemptsText(*stage), {12.5, 400}, &muted));
        // An id can be present but empty, and a button for it would lead to no report.
        if (stage->currentArtifactId && !stage->currentArtifactId->isEmpty()) {
            flow->addWidget(new OrvexResearchArtifactRefButton(
                run.id, *stage->currentArtifactId, QStringLiteral("Saved report")));
        }
        rows.append(row);
    }
    return card(title, orvexResearchLayerColumn(rows, 6), "orvex-research-provenance-stages");
}

} // namespace

QWidget *orvexResearchProvenanceLayer(const OrvexResearchLayerInputs &inputs)
{
    const OrvexResearchRunView &run = inputs.run;
    // Without a published report no provenance member is found: the versions then come from the
    // run, and the card of cited sources is left out.
    const json::Object &provenance = inputs.published
        ? research::asObject(research::at(inputs.published->payload, "provenance"))
        : research::asObject(nullptr);
    QList<QWidget *> cards {captureCard(run),
        card(QStringLiteral("Frozen configuration"), factRows(orvexResearchConfigurationFacts(run)),
            "orvex-research-provenance-config"),
        card(QStringLiteral("Recorded versions"),
            factRows(orvexResearchVersionFacts(run, provenance)),
            "orvex-research-provenance-versions"),
        modelPlanCard(run), stagesCard(run, inputs.stages)};
    // Takes the loaded artifacts and not just the current ones of the stages, and drops those of
    // other runs.
    const QList<OrvexResearchProvenanceFact> reports
        = orvexResearchLoadedReportFacts(run.id, inputs.artifacts);
    if (!reports.isEmpty()) {
        cards.append(card(QStringLiteral("Loaded reports"), factRows(reports),
            "orvex-research-provenance-reports"));
    }
    const QStringList sources = orvexResearchStringListFromMap(provenance, "data_source_ids");
    if (!sources.isEmpty()) {
        cards.append(card(QStringLiteral("Data sources cited"),
            new OrvexResearchEvidenceLinks(
                run.id, sources, QStringLiteral("Evidence"), inputs.prose.openEvidence),
            "orvex-research-provenance-sources"));
    }
    return orvexResearchLayerColumn(cards, 12);
}

} // namespace orvex
