/*
 * Works out the header's label, value and note triples from the run, preferring what the final
 * report says over what the run was configured with. orvexResearchHeaderReport picks the report,
 * and its result is meant to be passed on to orvexResearchHeaderFacts, which asks one helper per
 * fact. Without a report the facts fall back on the run, and the lookup then tells a report still
 * loading from one that is absent.
 */
#include "app/research/dossier/layers/orvex_research_overview_facts.h"

#include "app/research/dossier/layers/orvex_research_layer_rules.h"
#include "app/research/orvex_research_json.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/research/report/orvex_research_verdict.h"

namespace orvex {

namespace {

// A horizon in the report wins as soon as the member is there. One that is not a map gives an
// empty text and does not fall back on the configured horizon.
QString horizonText(const OrvexResearchRunView &run, const OrvexResearchArtifact *report)
{
    const json::Value *horizon = report ? research::at(report->payload, "horizon") : nullptr;
    if (horizon)
        return orvexResearchRawHorizonText(horizon);
    return orvexResearchConfiguredHorizonText(run.config.horizon);
}

OrvexResearchHeaderFact cutoffFact(
    const OrvexResearchRunView &run, const OrvexResearchArtifact *report)
{
    const QString label = run.rawInputMode == u"saved" ? QStringLiteral("Saved inputs captured")
                                                       : QStringLiteral("Effective cutoff");
    const json::Value *effective
        = report ? research::at(report->payload, "effective_cutoff") : nullptr;
    // Only a text counts as the report's cutoff; any other type falls through to the run's own
    // cutoff.
    if (effective && effective->is_string())
        return {label, formatOrvexResearchInstantUtc(json::toQString(effective->get_string())), {}};
    // The run's parsed instant is handed over only when there is no report. With one, the raw text
    // is formatted alone.
    const std::optional<QDateTime> instant
        = report ? std::nullopt : std::optional(run.evidenceCutoff);
    return {label, formatOrvexResearchInstantUtc(run.rawEvidenceCutoff, instant), {}};
}

OrvexResearchHeaderFact qualityFact(const OrvexResearchEvidenceQuality &quality)
{
    return {QStringLiteral("Evidence quality"), orvexResearchEvidenceGradeLabel(quality.grade()),
        quality.isValid() ? QStringLiteral("Source quality at the frozen cutoff; not forecast "
                                           "confidence")
                          : QStringLiteral("No structured source verification is attached")};
}

OrvexResearchHeaderFact evidenceQualityFact(const OrvexResearchRunView &run,
    const OrvexResearchArtifact *report, const OrvexResearchArtifactLookupResult *lookup,
    const std::optional<OrvexResearchAssessmentRecord> &record)
{
    // The order matters: a report is graded at once, whatever the lookup or the run's state says.
    // The assessment record is used in this case only.
    if (report)
        return qualityFact(orvexResearchBoundQuality(*report, record));
    // A published report still on its way is not graded as a run that never had one.
    if (lookup && lookup->status == OrvexResearchArtifactStatus::loading) {
        return {QStringLiteral("Evidence quality"), QStringLiteral("Not assessed yet"),
            QStringLiteral("Source quality appears once the final report has loaded")};
    }
    if (!run.isTerminal()) {
        return {QStringLiteral("Evidence quality"), QStringLiteral("Not assessed yet"),
            QStringLiteral("Source quality appears after publication")};
    }
    // The run has ended and no report is at hand or loading, so the grade is that of a null
    // dossier.
    return qualityFact(OrvexResearchEvidenceQuality::fromDossier(nullptr));
}

} // namespace

const OrvexResearchArtifact *orvexResearchHeaderReport(
    const OrvexResearchArtifact *published, const OrvexResearchArtifactLookupResult *lookup)
{
    // Null when neither source has a report, which the fact helpers accept.
    if (published)
        return published;
    return lookup && lookup->isLoaded() ? lookup->artifact : nullptr;
}

QString orvexResearchValidityText(const OrvexResearchRunView &run)
{
    // The tests run from specific to general, so the last line gets only what no earlier one
    // claimed. There a raw validity of "stale_inputs" reads "Not actionable (stale inputs)".
    if (isOrvexResearchActionableValidity(run.validity, run.rawValidity))
        return QStringLiteral("Actionable");
    if (isOrvexResearchInsufficientEvidence(run.validity, run.rawValidity))
        return QStringLiteral("Insufficient evidence");
    // A run that reports no validity text at all counts as pending, whatever the enum holds.
    if (run.validity == OrvexResearchValidityState::pending || run.rawValidity.isEmpty())
        return QStringLiteral("Pending");
    return QStringLiteral("Not actionable (") + QString(run.rawValidity).replace(u'_', u' ') + u')';
}

QList<OrvexResearchHeaderFact> orvexResearchHeaderFacts(const OrvexResearchRunView &run,
    const OrvexResearchArtifact *report, const OrvexResearchArtifactLookupResult *lookup,
    const std::optional<OrvexResearchAssessmentRecord> &record)
{
    return {{QStringLiteral("Horizon"), horizonText(run, report), {}}, cutoffFact(run, report),
        evidenceQualityFact(run, report, lookup, record),
        {QStringLiteral("Recommendation validity"), orvexResearchValidityText(run), {}},
        {QStringLiteral("Research job"), orvexResearchJobStatusText(run.status, run.rawStatus),
            {}}};
}

} // namespace orvex
