/*
 * Turns a run's proposal and risk artifacts into widgets for two layers. Each view looks its
 * artifact up by node key and shows the notice that comes with the lookup when there is no
 * artifact. The risk view first reads the published report's dissent into a map of decisions, then
 * passes that map down through reviewBody() to changeBlock(), which matches each proposed change
 * to its decision by review id and position. Without a published report the map is empty and every
 * change reads as undecided.
 */
#include "app/research/dossier/layers/orvex_research_risk_views.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/dossier/layers/orvex_research_layer_rules.h"
#include "app/research/orvex_research_json.h"
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/research/report/orvex_research_dossier_claim_list.h"
#include "app/research/report/orvex_research_dossier_decisions.h"
#include "app/research/report/orvex_research_node_labels.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/ui/styled_text.h"

namespace orvex {

namespace {

// These strings are part of the node keys as well as the left-to-right order of the panes, so
// changing one also changes which artifact is looked up.
const QStringList kRiskRoles {
    QStringLiteral("opportunity"), QStringLiteral("conservative"), QStringLiteral("neutral")};

using Decisions = QHash<QString, OrvexResearchChangeDecision>;

// Returns null when the payload yields no claims. Callers put the result straight into the list
// for orvexResearchLayerColumn(), so null entries do reach that function.
QWidget *claimsBelow(
    const QString &runId, const json::Object &payload, const OrvexResearchProseContext &prose)
{
    const auto claims = normalizeOrvexResearchClaims(research::at(payload, "claims"));
    if (claims.isEmpty())
        return nullptr;
    auto *list = new OrvexResearchClaimList(runId, claims, payload, prose);
    list->setContentsMargins(0, 8, 0, 0);
    return list;
}

// Shows one proposed change with its outcome. `index` counts from zero and is used both for the
// visible number and for the lookup: for review id "r1" and index 0 the text starts with "1. ",
// the object name ends in "r1-0" and the decision key is "r1#/proposed_changes/0".
QWidget *changeBlock(const OrvexResearchArtifact &review, const QString &role, int index,
    const QString &change, const Decisions &decisions, const OrvexResearchLayerInputs &inputs)
{
    const QString suffix = review.id + u'-' + QString::number(index);
    QList<QWidget *> parts {new OrvexResearchProse(
        QString::number(index + 1) + QStringLiteral(". ") + orvexResearchChangeExplanation(change),
        review.payload, inputs.prose)};
    // The key must have exactly the form used by the map from orvexResearchDecisionsByChange();
    // with any other spelling the change would silently fall into the pending branch.
    const auto decision = decisions.constFind(
        review.id + QStringLiteral("#/proposed_changes/") + QString::number(index));
    if (decision == decisions.cend()) {
        auto *pending
            = builderText(QStringLiteral("No final decision recorded yet."), {12, 400}, &muted);
        pending->setObjectName(QStringLiteral("orvex-research-change-pending-") + suffix);
        parts.append(pending);
    } else {
        // The role written in the review itself wins; the role of the pane is used only when that
        // entry is missing or is not a string.
        const json::Value *ownRole = research::at(review.payload, "role");
        auto *lead = builderText(
            orvexResearchDecisionLead(decision->isAccepted(),
                ownRole && ownRole->is_string() ? json::toQString(ownRole->get_string()) : role,
                orvexResearchChangeSummary(change, review.payload)),
            {13, 700}, decision->isAccepted() ? &positive : &negative);
        lead->setObjectName(QStringLiteral("orvex-research-change-decision-") + suffix);
        parts.append(lead);
        // The rationale comes from the final report, so it is rendered against the published
        // payload and not the review's. The map is filled only when a published report exists, so
        // the empty object is merely a fallback; being static, it outlives this call.
        static const json::Object kNoPayload;
        parts.append(new OrvexResearchProse(decision->rationale,
            inputs.published ? inputs.published->payload : kNoPayload, inputs.prose));
    }
    QWidget *block
        = orvexResearchLayerColumn(parts, 4, QStringLiteral("orvex-research-change-") + suffix);
    block->setContentsMargins(0, 0, 0, 8);
    return block;
}

// Builds the content of one role's pane. The found artifact's payload supplies the text and also
// the context in which its prose is rendered.
QWidget *reviewBody(const OrvexResearchLayerInputs &inputs, const QString &role,
    const QString &nodeKey, const Decisions &decisions)
{
    const OrvexResearchLayerArtifact found
        = orvexResearchLayerArtifact(inputs, OrvexResearchArtifactKind::risk, nodeKey,
            orvexResearchStageNamed(inputs.stages, nodeKey, true));
    if (!found.artifact)
        return found.notice;
    const OrvexResearchArtifact &review = *found.artifact;
    const json::Object &payload = review.payload;
    const OrvexResearchProseContext &prose = inputs.prose;
    QString severity = QStringLiteral("Severity: ")
        + orvexResearchSeverityLabel(research::at(payload, "severity"));
    // The category is optional: with "liquidity" the line ends in " · liquidity", and without one
    // it stops after the severity label.
    const QString category = orvexResearchPayloadText(payload, "category");
    if (!category.isEmpty())
        severity += QStringLiteral(" · ") + category;
    QList<QWidget *> parts {builderText(severity, {12, 400}, &muted),
        orvexResearchSubheading(QStringLiteral("Scenario")),
        new OrvexResearchProse(orvexResearchPayloadText(payload, "scenario"), payload, prose),
        orvexResearchSubheading(QStringLiteral("Trigger")),
        new OrvexResearchProse(orvexResearchPayloadText(payload, "trigger"), payload, prose),
        claimsBelow(inputs.run.id, payload, prose)};
    const QStringList evidence = orvexResearchStringListFromMap(payload, "evidence_ids");
    if (!evidence.isEmpty()) {
        parts.append(new OrvexResearchEvidenceLinks(
            inputs.run.id, evidence, QStringLiteral("Evidence"), prose.openEvidence));
    }
    const QStringList changes = orvexResearchStringListFromMap(payload, "proposed_changes");
    if (!changes.isEmpty())
        parts.append(orvexResearchSubheading(QStringLiteral("Proposed changes")));
    // The position i goes into the decision key, so sorting or filtering `changes` before this
    // loop would attach decisions to the wrong changes.
    for (int i = 0; i < changes.size(); ++i)
        parts.append(changeBlock(review, role, i, changes.at(i), decisions, inputs));
    return orvexResearchLayerColumn(parts, 0);
}

} // namespace

// Shows the thesis and claims of the artifact under the node key "proposal". The disclaimer comes
// last, so a reader who reaches the end is pointed to the summary for the final recommendation.
QWidget *orvexResearchProposalView(const OrvexResearchLayerInputs &inputs)
{
    const QString nodeKey = QStringLiteral("proposal");
    const OrvexResearchLayerArtifact found
        = orvexResearchLayerArtifact(inputs, OrvexResearchArtifactKind::proposal, nodeKey,
            orvexResearchStageNamed(inputs.stages, nodeKey, true));
    if (!found.artifact)
        return found.notice;
    const json::Object &payload = found.artifact->payload;
    auto *disclaimer = builderText(QStringLiteral("This is the proposal the risk review tested. "
                                                  "The final recommendation is on the summary."),
        {12, 400}, &muted);
    disclaimer->setObjectName(QStringLiteral("orvex-research-proposal-disclaimer"));
    disclaimer->setContentsMargins(0, 10, 0, 0);
    QWidget *body = orvexResearchLayerColumn(
        {new OrvexResearchProse(orvexResearchPayloadText(payload, "thesis"), payload, inputs.prose),
            claimsBelow(inputs.run.id, payload, inputs.prose), disclaimer},
        0);
    return new OrvexResearchSectionCard(QStringLiteral("Provisional proposal"),
        orvexResearchProposalSubtitle(payload), body, QStringLiteral("orvex-research-proposal"));
}

QWidget *orvexResearchRiskView(const OrvexResearchLayerInputs &inputs)
{
    const QList<qint64> rounds = orvexResearchRoundsFor(inputs.stages, {QStringLiteral("risk.")});
    Decisions decisions;
    QStringList finalRisks;
    // Both values come from the published report alone. They are collected once here because every
    // round and role shares the same decision map.
    if (inputs.published) {
        decisions = orvexResearchDecisionsByChange(
            orvexResearchStringListFromMap(inputs.published->payload, "dissent"));
        finalRisks = orvexResearchStringListFromMap(inputs.published->payload, "risks");
    }
    QList<QWidget *> parts;
    // The note does not end the function: risks from a published report are still listed below it
    // when no round is known.
    if (rounds.isEmpty()) {
        parts.append(orvexResearchLayerNote(
            QStringLiteral("No risk review stages have been reported for this run yet.")));
    }
    for (const qint64 round : rounds) {
        QList<QWidget *> panes;
        for (const QString &role : kRiskRoles) {
            // Round 2 of the neutral role gives "risk.neutral.2". The same key finds the artifact
            // and its stage and names the pane, so a role without an artifact still gets its pane,
            // holding the lookup's notice.
            const QString nodeKey = QStringLiteral("risk.%1.%2").arg(role).arg(round);
            panes.append(
                orvexResearchTurnPane(orvexResearchRiskRoleName(role) + QStringLiteral(" review"),
                    reviewBody(inputs, role, nodeKey, decisions), nullptr,
                    QStringLiteral("orvex-research-review-") + nodeKey));
        }
        parts.append(new OrvexResearchSectionCard(QStringLiteral("Risk round %1").arg(round), {},
            orvexResearchPaneRow(panes, inputs.narrow),
            QStringLiteral("orvex-research-risk-round-%1").arg(round)));
    }
    // The list can be non-empty only when inputs.published is set, so the pointer is used here
    // without a further check.
    if (!finalRisks.isEmpty()) {
        parts.append(new OrvexResearchSectionCard(QStringLiteral("Risks in the final report"), {},
            new OrvexResearchBulletList(finalRisks, inputs.published->payload, inputs.prose),
            QStringLiteral("orvex-research-final-risks")));
    }
    return orvexResearchLayerColumn(parts, 12);
}

} // namespace orvex
