/*
 * Builds the widgets of two report layers from the stored artifacts of a run's stages. Each card
 * or pane gets its body from a function that first looks up the artifact of one node key; if it
 * can't be read, the notice from that lookup becomes the body. Otherwise the payload's fields are
 * turned into a list of parts, where empty fields leave no heading behind, and the list is stacked
 * in a column. The inputs are only read, and the widgets are returned without a parent for the
 * caller to place.
 */
#include "app/research/dossier/layers/orvex_research_debate_views.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/dossier/layers/orvex_research_layer_rules.h"
#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_validation.h"
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/research/report/orvex_research_dossier_claim_list.h"
#include "app/research/report/orvex_research_dossier_coverage_list.h"
#include "app/research/report/orvex_research_node_labels.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/ui/flow_layout.h"

#include <QLabel>

#include <algorithm>

namespace orvex {

namespace {

// Applies to targets shown as plain text only; the text is cut without an ellipsis.
constexpr int kRebuttalTextLimit = 80;

QList<OrvexResearchNormalizedClaim> claimsOf(const json::Object &payload, std::string_view key)
{
    return normalizeOrvexResearchClaims(research::at(payload, key));
}

// A subheading and its bullet list; nothing when the list is empty.
QList<QWidget *> titledBullets(const QString &title, const json::Object &payload,
    std::string_view key, const OrvexResearchProseContext &prose)
{
    const QStringList items = orvexResearchStringListFromMap(payload, key);
    if (items.isEmpty())
        return {};
    return {orvexResearchSubheading(title), new OrvexResearchBulletList(items, payload, prose)};
}

// Returns null when there are no claims. Callers put the result in their parts list unchecked,
// which works because `orvexResearchLayerColumn` skips null children.
QWidget *spacedClaims(const QString &runId, const json::Object &payload, std::string_view key,
    const OrvexResearchProseContext &prose)
{
    const QList<OrvexResearchNormalizedClaim> claims = claimsOf(payload, key);
    if (claims.isEmpty())
        return nullptr;
    auto *list = new OrvexResearchClaimList(runId, claims, payload, prose);
    list->setContentsMargins(0, 8, 0, 0);
    return list;
}

QWidget *analystBody(const OrvexResearchLayerInputs &inputs, const OrvexResearchStageView &stage)
{
    const OrvexResearchLayerArtifact found = orvexResearchLayerArtifact(
        inputs, OrvexResearchArtifactKind::analystReport, stage.rawNodeKey, &stage);
    // The lookup gives either an artifact or a notice, never both, so the notice can be returned
    // as the whole body.
    if (!found.artifact)
        return found.notice;
    const json::Object &payload = found.artifact->payload;
    const OrvexResearchProseContext &prose = inputs.prose;
    QList<QWidget *> parts;
    const QStringList observations
        = orvexResearchStringListFromMap(payload, "executive_observations");
    if (!observations.isEmpty())
        parts.append(new OrvexResearchBulletList(observations, payload, prose));
    parts.append(spacedClaims(inputs.run.id, payload, "claims", prose));
    // An empty field yields an empty list here, so neither its heading nor its bullets are added.
    parts += titledBullets(
        QStringLiteral("What it means for the thesis"), payload, "thesis_implications", prose);
    parts += titledBullets(QStringLiteral("Limitations"), payload, "limitations", prose);
    const auto coverage = normalizeOrvexResearchCoverageMap(research::at(payload, "coverage"));
    if (!coverage.isEmpty()) {
        parts.append(orvexResearchSubheading(QStringLiteral("Source coverage")));
        parts.append(new OrvexResearchCoverageList(coverage));
    }
    // Spacing is 0 because the subheadings and the claim list bring their own margins.
    return orvexResearchLayerColumn(parts, 0);
}

QWidget *turnBody(const OrvexResearchLayerInputs &inputs, const QString &nodeKey)
{
    // The stage is looked up by key and is null when the run has not reported that turn. The
    // artifact lookup takes the key itself, so it runs either way.
    const OrvexResearchLayerArtifact found
        = orvexResearchLayerArtifact(inputs, OrvexResearchArtifactKind::debate, nodeKey,
            orvexResearchStageNamed(inputs.stages, nodeKey));
    if (!found.artifact)
        return found.notice;
    const json::Object &payload = found.artifact->payload;
    const OrvexResearchProseContext &prose = inputs.prose;
    const QString &runId = inputs.run.id;
    // The position is added without a test for empty text, while the arguments may be null and are
    // then dropped by the column.
    QList<QWidget *> parts {
        new OrvexResearchProse(orvexResearchPayloadText(payload, "position"), payload, prose),
        spacedClaims(runId, payload, "arguments", prose)};
    // Pairs each payload key with its label, which also fixes the order: supporting links come
    // before contradicting ones. A side without ids gets no row.
    for (const auto &[key, label] : {std::pair("supporting_evidence", "Supports"),
             std::pair("contradicting_evidence", "Contradicts")}) {
        const QStringList ids = orvexResearchStringListFromMap(payload, key);
        if (!ids.isEmpty()) {
            parts.append(new OrvexResearchEvidenceLinks(
                runId, ids, QString::fromLatin1(label), prose.openEvidence));
        }
    }
    const QStringList targets = orvexResearchStringListFromMap(payload, "rebuttal_targets");
    if (!targets.isEmpty()) {
        parts.append(orvexResearchSubheading(QStringLiteral("Responds to")));
        // Targets vary in width, from a badge to 80 characters of text, so they sit in a flow
        // layout that wraps them onto further lines.
        auto *wrap = new QWidget;
        auto *flow = new FlowLayout(wrap, 6, 6);
        for (const QString &target : targets)
            flow->addWidget(orvexResearchRebuttalTarget(runId, target));
        parts.append(wrap);
    }
    parts += titledBullets(QStringLiteral("Unresolved"), payload, "unresolved_questions", prose);
    return orvexResearchLayerColumn(parts, 0);
}

QWidget *chairBody(const OrvexResearchLayerInputs &inputs)
{
    // The chair's key carries no round number, unlike the keys of the turns, so there is one
    // ruling for the whole debate.
    const QString nodeKey = QStringLiteral("research.chair");
    const OrvexResearchLayerArtifact found
        = orvexResearchLayerArtifact(inputs, OrvexResearchArtifactKind::researchChair, nodeKey,
            orvexResearchStageNamed(inputs.stages, nodeKey));
    if (!found.artifact)
        return found.notice;
    const json::Object &payload = found.artifact->payload;
    const OrvexResearchProseContext &prose = inputs.prose;
    QList<QWidget *> parts {orvexResearchSubheading(QStringLiteral("Proposed thesis")),
        new OrvexResearchProse(
            orvexResearchPayloadText(payload, "proposed_thesis"), payload, prose)};
    // The heading and the list are added together or not at all. `spacedClaims` would not do here,
    // as it returns a list without a heading.
    const QList<OrvexResearchNormalizedClaim> findings = claimsOf(payload, "supported_findings");
    if (!findings.isEmpty()) {
        parts.append(orvexResearchSubheading(QStringLiteral("Supported findings")));
        parts.append(new OrvexResearchClaimList(inputs.run.id, findings, payload, prose));
    }
    parts += titledBullets(QStringLiteral("Rejected claims"), payload, "rejected_claims", prose);
    parts += titledBullets(
        QStringLiteral("Remaining disagreement"), payload, "remaining_disagreement", prose);
    return orvexResearchLayerColumn(parts, 0);
}

} // namespace

QWidget *orvexResearchAnalystView(const OrvexResearchLayerInputs &inputs)
{
    // Holds pointers into `inputs.stages`, which stay valid because that list is not changed while
    // the cards are built.
    QList<const OrvexResearchStageView *> analysts;
    for (const OrvexResearchStageView &stage : inputs.stages) {
        // The dot is part of the prefix, so a key such as "analysts" does not match.
        if (stage.rawNodeKey.startsWith(u"analyst."))
            analysts.append(&stage);
    }
    if (analysts.isEmpty()) {
        return orvexResearchLayerNote(
            QStringLiteral("No analyst stages have been reported for this run yet."));
    }
    // Orders by raw key and not by the label shown, so "analyst.a" comes before "analyst.b"
    // whatever order the stages arrived in. Being stable, the sort leaves stages with equal keys
    // in their reported order.
    std::stable_sort(analysts.begin(), analysts.end(),
        [](const auto *a, const auto *b) { return a->rawNodeKey < b->rawNodeKey; });
    QList<QWidget *> cards;
    for (const OrvexResearchStageView *stage : analysts) {
        cards.append(
            new OrvexResearchSectionCard(orvexResearchNodeLabel(stage->rawNodeKey, stage->nodeKey),
                {}, analystBody(inputs, *stage),
                QStringLiteral("orvex-research-analyst-") + stage->rawNodeKey));
    }
    return orvexResearchLayerColumn(cards, 12);
}

QWidget *orvexResearchDebateView(const OrvexResearchLayerInputs &inputs)
{
    QList<QWidget *> parts;
    // Collects the rounds of both sides together, so one turn is enough for a round to appear. If
    // bull has rounds 1 and 2 but bear only 1, the result is 1, 2, and round 2 still gets a bear
    // pane, whose body looks up "research.bear.2" without a stage.
    const QList<qint64> rounds = orvexResearchRoundsFor(
        inputs.stages, {QStringLiteral("research.bull."), QStringLiteral("research.bear.")});
    // Unlike the analyst view, this does not return early: the chair's card follows the note.
    if (rounds.isEmpty()) {
        parts.append(orvexResearchLayerNote(
            QStringLiteral("No debate stages have been reported for this run yet.")));
    }
    for (const qint64 round : rounds) {
        QList<QWidget *> panes;
        // Bull comes first, so it is the left pane, or the upper one when narrow.
        for (const auto &[side, accent] :
            {std::pair(u"bull", &positive), std::pair(u"bear", &negative)}) {
            // The key is put together from the stage's `round` field, so a turn is found only if
            // the number ending its key equals that field: side bull in round 2 gives
            // "research.bull.2".
            const QString nodeKey = QStringLiteral("research.%1.%2")
                                        .arg(QStringView(side).toString(), QString::number(round));
            panes.append(
                orvexResearchTurnPane(orvexResearchNodeLabel(nodeKey), turnBody(inputs, nodeKey),
                    accent, QStringLiteral("orvex-research-turn-") + nodeKey));
        }
        parts.append(new OrvexResearchSectionCard(QStringLiteral("Round %1").arg(round), {},
            orvexResearchPaneRow(panes, inputs.narrow),
            QStringLiteral("orvex-research-debate-round-%1").arg(round)));
    }
    parts.append(new OrvexResearchSectionCard(QStringLiteral("Research chair"), {},
        chairBody(inputs), QStringLiteral("orvex-research-debate-chair")));
    return orvexResearchLayerColumn(parts, 12);
}

QWidget *orvexResearchRebuttalTarget(const QString &runId, const QString &text)
{
    const OrvexResearchRebuttalTarget target = splitOrvexResearchRebuttalTarget(text);
    // The part before '#' must be a valid UUID to become a badge. A UUID followed by "#/x" passes
    // "/x" on as the badge's text, and a UUID alone passes "argument".
    if (isValidOrvexResearchUuid(target.artifactId)) {
        return new OrvexResearchArtifactRefButton(runId, target.artifactId,
            target.pointer.isEmpty() ? QStringLiteral("argument") : target.pointer);
    }
    // Uses the whole text and not the split parts, so "note#2" is shown with its '#2'.
    return orvexResearchMonoText(text.left(kRebuttalTextLimit), 11, &muted);
}

} // namespace orvex
