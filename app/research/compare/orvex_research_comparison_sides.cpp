/*
 * Turns one compared run into plain data for display: the report payload that counts as its own,
 * the sentence that stands in when there is none, and its configuration lines. A last function
 * puts the two runs in order. The functions keep no state and do not call each other, so they can
 * be used in any order.
 */
#include "app/research/compare/orvex_research_comparison_sides.h"

#include "app/research/builder/orvex_research_costs.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/research/report/orvex_research_verdict.h"

namespace orvex {

std::optional<json::Object> orvexResearchPublishedSide(const OrvexResearchComparedRun &side)
{
    // The missing artifact is ruled out first because every later test dereferences it.
    const std::optional<OrvexResearchArtifact> &artifact = side.finalArtifact;
    if (!artifact || side.run.status != OrvexResearchRunStatus::succeeded
        || artifact->kind != OrvexResearchArtifactKind::finalDossier || artifact->schemaVersion != 1
        || artifact->payload.empty())
        return std::nullopt;
    // A report filed under another run is not this run's.
    if (artifact->runId && !artifact->runId->isEmpty() && *artifact->runId != side.run.id)
        return std::nullopt;
    return artifact->payload;
}

QString orvexResearchNoPublishedReason(OrvexResearchRunStatus status)
{
    // Any status not listed, including one added to the enum later, reads as unfinished.
    switch (status) {
    case OrvexResearchRunStatus::succeeded:
        return QStringLiteral("No published report was returned");
    case OrvexResearchRunStatus::failed:
    case OrvexResearchRunStatus::canceled:
    case OrvexResearchRunStatus::expired:
        return QStringLiteral("This run ended without a published report");
    default:
        return QStringLiteral("This run has not finished");
    }
}

QList<std::pair<QString, QString>> orvexResearchComparisonConfigLines(
    const OrvexResearchRunView &run)
{
    const OrvexResearchAccountingView &accounting = run.accounting;
    // The cap from the accounting wins, and the configured one only fills in when that is absent
    // and it is above zero. With no effective cap, a configured 5000000 is used and a configured 0
    // leaves the cap empty.
    std::optional<qint64> cap = accounting.effectiveCapMicroUsd;
    if (!cap && run.config.budgetCapMicroUsd > 0)
        cap = run.config.budgetCapMicroUsd;
    return {
        {QStringLiteral("Horizon"), orvexResearchConfiguredHorizonText(run.config.horizon)},
        {QStringLiteral("Preset"),
            run.config.rawPresetId.isEmpty() ? QStringLiteral("Not recorded")
                                             : run.config.rawPresetId},
        {QStringLiteral("Evidence"),
            run.rawInputMode == u"saved" ? QStringLiteral("Saved inputs")
                                         : QStringLiteral("Fresh evidence")},
        {QStringLiteral("Cutoff"),
            formatOrvexResearchInstantUtc(run.rawEvidenceCutoff, run.evidenceCutoff)},
        {accounting.budgetUnlimited ? QStringLiteral("Budget") : QStringLiteral("Spending limit"),
            formatOrvexResearchBudgetPolicy(accounting.budgetUnlimited, cap)},
        {QStringLiteral("Recorded cost"),
            formatOrvexResearchMicroUsd(accounting.actualCostMicroUsd,
                {accounting.costUnknown, accounting.exactActualCostMicroUsd})},
    };
}

QList<OrvexResearchComparedRun> orvexResearchOrderedSides(
    const OrvexResearchComparison &comparison, const std::optional<QString> &leftRunId)
{
    QList<OrvexResearchComparedRun> sides = comparison.runs;
    // The size is tested before index 1 is read, and a list of any other length keeps its order.
    // With `leftRunId` A, runs B, A become A, B, while A, B stays as it is.
    if (sides.size() == 2 && leftRunId && sides[1].run.id == *leftRunId)
        sides.swapItemsAt(0, 1);
    return sides;
}

} // namespace orvex
