/*
 * Chooses which evidence quality a final dossier displays. orvexResearchBoundQuality asks first
 * whether a record exists, then whether it binds the artifact, and only then lets quality() judge
 * the record itself. A record that fails that last judgement therefore still supplies its reasons.
 */
#include "app/research/evidence/orvex_research_bound_quality.h"

namespace orvex {

bool OrvexResearchAssessmentBinding::binds(const OrvexResearchArtifact &artifact) const
{
    // An artifact that carries no run id skips the run comparison; the id, content hash and cutoff
    // still have to match.
    return originalArtifactId == artifact.id && originalArtifactHash == artifact.contentHash
        && (!artifact.runId || runId == *artifact.runId)
        && originalCutoff == orvexResearchEffectiveCutoff(artifact.payload);
}

OrvexResearchEvidenceQuality OrvexResearchAssessmentBinding::quality() const
{
    // The cutoff has to be set as well as equal, so a record without one yields its diagnostics
    // even when it is completed.
    const bool sound = state == u"completed"
        && assessmentRevision == u"evidence-assessment-sidecar-v1"
        && isOrvexResearchAssessmentHash(hash)
        && isOrvexResearchAssessmentHash(originalArtifactHash) && !originalArtifactId.isEmpty()
        && originalCutoff && assessment.cutoff() == originalCutoff;
    return sound ? assessment : diagnostics;
}

OrvexResearchEvidenceQuality orvexResearchBoundQuality(
    const OrvexResearchArtifact &artifact, const OrvexResearchAssessmentBinding *record)
{
    if (!record)
        return OrvexResearchEvidenceQuality::fromDossier(&artifact.payload);
    if (record->binds(artifact))
        return record->quality();
    return OrvexResearchEvidenceQuality::fromJson(nullptr);
}

} // namespace orvex
