/*
 * Builds the Summary layer as a tree of widgets in one of three forms: a notice for a report that
 * cannot be read, a card for a run without a published report, or the report itself.
 * orvexResearchOverviewLayer chooses between them. The report form reads its sections straight
 * from the JSON payload in reading order, and looks up the risk reviews named by its decisions
 * among the loaded artifacts. Nothing is kept between calls, so a change in the inputs shows only
 * after the layer is built again.
 */
#include "app/research/dossier/layers/orvex_research_overview_layer.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/dossier/layers/orvex_research_source_traces.h"
#include "app/research/evidence/orvex_research_assessment_panel.h"
#include "app/research/orvex_research_json.h"
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/research/report/orvex_research_dossier_claim_list.h"
#include "app/research/report/orvex_research_dossier_coverage_list.h"
#include "app/research/report/orvex_research_dossier_decisions.h"
#include "app/research/report/orvex_research_dossier_stage_notice.h"
#include "app/research/report/orvex_research_node_labels.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/styled_text.h"

#include <QRegularExpression>
#include <QVBoxLayout>

namespace orvex {

namespace {

// These statuses replace the whole layer with a notice. Loading is not among them, because
// unpublishedCard has its own message for it.
bool isUnreadable(const OrvexResearchArtifactLookupResult &lookup)
{
    using Status = OrvexResearchArtifactStatus;
    return lookup.status == Status::foreignRun || lookup.status == Status::unsupportedSchema
        || lookup.status == Status::malformed;
}

// The last stage whose node key is any of `keys`.
const OrvexResearchStageView *lastStageOf(
    const QList<OrvexResearchStageView> &stages, std::initializer_list<QStringView> keys)
{
    // The result points into `stages`, so it lasts only as long as that list is left unchanged.
    // Null means no stage matched.
    const OrvexResearchStageView *found = nullptr;
    for (const OrvexResearchStageView &stage : stages) {
        if (std::find(keys.begin(), keys.end(), QStringView(stage.rawNodeKey)) != keys.end())
            found = &stage;
    }
    return found;
}

QWidget *unpublishedCard(const OrvexResearchLayerInputs &inputs)
{
    QString message;
    // Loading is tested before the candidate. A run may have both, and the candidate's message
    // would wrongly say that nothing was published.
    if (inputs.publishedLookup
        && inputs.publishedLookup->status == OrvexResearchArtifactStatus::loading)
        message = QStringLiteral("Published. Loading the final report…");
    else if (inputs.candidate)
        message = QStringLiteral("A candidate final report was committed but has not been "
                                 "published, so it is not shown here. Committed layers are "
                                 "available from the rail.");
    else
        message = QStringLiteral("No final report has been published for this run. Committed "
                                 "layers are available from the rail.");
    auto *text = builderText(message, {13, 400}, &ink);
    text->setObjectName(QStringLiteral("orvex-research-overview-message"));
    QList<QWidget *> parts {text};
    // The first group holds two keys for the final report's stage, the second the publish stage.
    // Each group adds at most one notice, for its last matching stage.
    for (const auto keys : {std::initializer_list<QStringView> {u"final", u"final_dossier"},
             std::initializer_list<QStringView> {u"publish"}}) {
        const OrvexResearchStageView *stage = lastStageOf(inputs.stages, keys);
        // A succeeded stage does not explain why the report is missing, so it gets no notice.
        if (!stage || stage->status == OrvexResearchStageStatus::succeeded)
            continue;
        QWidget *label = builderText(
            orvexResearchNodeLabel(stage->rawNodeKey, stage->nodeKey), {13, 600}, &ink);
        auto *notice = new OrvexResearchStageStatusNotice(stage, nullptr);
        parts.append(orvexResearchLayerColumn({label, notice}, 4,
            QStringLiteral("orvex-research-overview-stage-") + stage->rawNodeKey));
    }
    return new OrvexResearchSectionCard(QStringLiteral("Final report"),
        explainOrvexResearchRun(inputs.run, inputs.stages).body,
        orvexResearchLayerColumn(parts, 10), QStringLiteral("orvex-research-overview-unpublished"));
}

// Describes one accepted or rejected change. The decision holds only an artifact id and a pointer,
// so the wording of the change is fetched from the risk review it names; when that fails, the
// block still shows the outcome and the rationale with the general words "make a change".
QWidget *decisionBlock(const OrvexResearchChangeDecision &decision,
    const OrvexResearchLayerInputs &inputs, const json::Object &report)
{
    // Anchored at both ends, so only a pointer to a whole entry matches: "/proposed_changes/2"
    // captures "2", while "/proposed_changes/2/text" does not match.
    static const QRegularExpression changePointer(QStringLiteral("^/proposed_changes/(\\d+)$"));
    std::optional<QString> role;
    QString summary = QStringLiteral("make a change");
    const auto risk = inputs.artifacts.constFind(decision.artifactId);
    const QRegularExpressionMatch match = changePointer.match(decision.pointer);
    // The artifact must be loaded, be a risk review and not belong to another run. One that
    // records no run id is accepted.
    if (risk != inputs.artifacts.cend() && risk->kind == OrvexResearchArtifactKind::risk
        && (!risk->runId || *risk->runId == inputs.run.id) && match.hasMatch()) {
        const QStringList changes
            = orvexResearchStringListFromMap(risk->payload, "proposed_changes");
        bool ok = false;
        // The digits may be too many for the number type, in which case `ok` is false. The pattern
        // admits no sign, so only the upper bound needs a test: with three changes, index 2 takes
        // the last and index 3 keeps the general words.
        const qsizetype index = match.captured(1).toLongLong(&ok);
        if (ok && index < changes.size()) {
            role = research::textOrNone(research::at(risk->payload, "role"));
            summary = orvexResearchChangeSummary(changes.at(index), risk->payload);
        }
    }
    auto *lead = builderText(orvexResearchDecisionLead(decision.isAccepted(), role, summary),
        {13, 700}, decision.isAccepted() ? &positive : &negative);
    lead->setObjectName(
        QStringLiteral("orvex-research-decision-%1-%2").arg(decision.artifactId, decision.pointer));
    // The button needs only the ids, so it is offered even when the review is not among the loaded
    // artifacts.
    auto *inspect = new OrvexResearchArtifactRefButton(
        inputs.run.id, decision.artifactId, QStringLiteral("Inspect risk review"));
    inspect->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QWidget *block = orvexResearchLayerColumn(
        {lead, new OrvexResearchProse(decision.rationale, report, inputs.prose), inspect}, 4);
    // The column of decisions is built with a spacing of 0, so this bottom margin is what sets the
    // blocks apart.
    block->setContentsMargins(0, 0, 0, 10);
    return block;
}

QWidget *bulletCard(const QString &title, const QStringList &items, const json::Object &report,
    const OrvexResearchProseContext &prose, const char *key)
{
    // An empty list gives null instead of an empty card. The caller appends the result unchecked,
    // so the list of sections can hold null entries for orvexResearchLayerColumn to deal with.
    if (items.isEmpty())
        return nullptr;
    return new OrvexResearchSectionCard(
        title, {}, new OrvexResearchBulletList(items, report, prose), QString::fromLatin1(key));
}

QWidget *reportBody(
    const OrvexResearchLayerInputs &inputs, const OrvexResearchOverviewServices &services)
{
    // `inputs.published` must not be null here; the entry function has tested it.
    const OrvexResearchArtifact &artifact = *inputs.published;
    const json::Object &report = artifact.payload;
    const OrvexResearchProseContext &prose = inputs.prose;
    const auto text
        = [&report](std::string_view key) { return research::textOr(research::at(report, key)); };
    const auto list
        = [&report](std::string_view key) { return orvexResearchStringListFromMap(report, key); };
    QList<QWidget *> sections;
    // The panel takes the preferences by reference, so it is left out without them. The assessment
    // controller is passed on as it is, null or not.
    if (services.preferences) {
        sections.append(new OrvexResearchAssessmentPanel(
            artifact, services.assessment, services.onOpenInspect, *services.preferences));
    }
    // The theses are the long texts of the report: each is laid out at the width it is shown at,
    // not again at every width the nested layouts try before the layer is shown.
    OrvexResearchProseContext theses = prose;
    // Set on a copy, so the shorter texts and lists below keep the caller's settings.
    theses.markdown.estimateUntilShown = true;
    sections.append(new OrvexResearchSectionCard(QStringLiteral("Base thesis"), {},
        new OrvexResearchProse(text("base_thesis"), report, theses),
        QStringLiteral("orvex-research-report-base")));
    // The two cases form one row, and the narrow flag goes with them so that the row can arrange
    // its panes for the width.
    sections.append(
        orvexResearchPaneRow({orvexResearchTurnPane(QStringLiteral("Bull case"),
                                  new OrvexResearchProse(text("bull_thesis"), report, theses),
                                  &positive, QStringLiteral("orvex-research-report-bull")),
                                 orvexResearchTurnPane(QStringLiteral("Bear case"),
                                     new OrvexResearchProse(text("bear_thesis"), report, theses),
                                     &negative, QStringLiteral("orvex-research-report-bear"))},
            inputs.narrow));
    const auto valuation
        = normalizeOrvexResearchClaims(research::at(report, "valuation_references"));
    if (!valuation.isEmpty()) {
        sections.append(new OrvexResearchSectionCard(QStringLiteral("Valuation references"), {},
            new OrvexResearchClaimList(inputs.run.id, valuation, report, prose),
            QStringLiteral("orvex-research-report-valuation")));
    }
    sections.append(bulletCard(QStringLiteral("Catalysts"), list("catalysts"), report, prose,
        "orvex-research-report-catalysts"));
    sections.append(bulletCard(
        QStringLiteral("Risks"), list("risks"), report, prose, "orvex-research-report-risks"));
    // Unlike the other lists, this one keeps its card when empty and says that nothing was
    // recorded, so the reader is not left to wonder whether criteria exist.
    const QStringList criteria = list("invalidation_criteria");
    sections.append(new OrvexResearchSectionCard(QStringLiteral("What would change this view"), {},
        criteria.isEmpty() ? orvexResearchLayerNote(QStringLiteral("No criteria were recorded."))
                           : new OrvexResearchBulletList(criteria, report, prose),
        QStringLiteral("orvex-research-report-invalidation")));
    // The dissent texts are parsed into two groups: recognised decisions become the blocks below,
    // and the remaining lines go to the "Remaining disagreement" card. Either group may be empty,
    // and its card is then left out.
    const OrvexResearchDissent dissent = parseOrvexResearchDissent(list("dissent"));
    if (!dissent.decisions.isEmpty()) {
        QList<QWidget *> blocks;
        for (const OrvexResearchChangeDecision &decision : dissent.decisions)
            blocks.append(decisionBlock(decision, inputs, report));
        sections.append(new OrvexResearchSectionCard(
            QStringLiteral("Risk-review changes: accepted and rejected"), {},
            orvexResearchLayerColumn(blocks, 0), QStringLiteral("orvex-research-report-changes")));
    }
    sections.append(bulletCard(QStringLiteral("Remaining disagreement"), dissent.lines, report,
        prose, "orvex-research-report-disagreement"));
    sections.append(bulletCard(QStringLiteral("Evidence limitations"), list("evidence_limitations"),
        report, prose, "orvex-research-report-limitations"));
    const auto coverage = normalizeOrvexResearchCoverageMap(research::at(report, "coverage"));
    if (!coverage.isEmpty()) {
        sections.append(new OrvexResearchSectionCard(QStringLiteral("Analyst coverage"), {},
            new OrvexResearchCoverageList(coverage),
            QStringLiteral("orvex-research-report-coverage")));
    }
    // The cited ids sit one level down, in the report's "provenance" member.
    const QStringList cited = orvexResearchStringListFromMap(
        research::asObject(research::at(report, "provenance")), "data_source_ids");
    if (!cited.isEmpty()) {
        sections.append(new OrvexResearchEvidenceLinks(
            inputs.run.id, cited, QStringLiteral("Evidence cited"), prose.openEvidence));
    }
    // The section appears for an empty array too; only a missing member or one of another type
    // leaves it out.
    const json::Value *traces = research::at(report, "source_traces");
    if (traces && traces->is_array())
        sections.append(new OrvexResearchSourceTraces(traces->get_array(), prose.openEvidence));
    return orvexResearchLayerColumn(sections, 12, QStringLiteral("orvex-research-report-body"));
}

} // namespace

QWidget *orvexResearchOverviewLayer(
    const OrvexResearchLayerInputs &inputs, const OrvexResearchOverviewServices &services)
{
    // Tested before the published artifact, so an unreadable lookup wins even if an artifact was
    // passed along with it.
    if (inputs.publishedLookup && isUnreadable(*inputs.publishedLookup))
        return new OrvexResearchStageStatusNotice(
            inputs.publishedLookup->stage, inputs.publishedLookup);
    if (!inputs.published)
        return unpublishedCard(inputs);
    return reportBody(inputs, services);
}

} // namespace orvex
