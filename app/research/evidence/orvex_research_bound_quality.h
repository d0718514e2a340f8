#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_quality.h"
#include "app/research/orvex_research_artifact.h"

#include <optional>

namespace orvex {

// What a saved assessment record says about the report it assessed, as far as choosing the
// quality to show needs it. The assessment record fills it from its own fields.
struct ORVEX_APP_EXPORT OrvexResearchAssessmentBinding {
    QString runId;
    QString hash;
    QString originalArtifactId;
    QString originalArtifactHash;
    QString state;
    QString assessmentRevision;
    std::optional<QDateTime> originalCutoff;
    // The record's "assessment" summary read as a quality.
    OrvexResearchEvidenceQuality assessment;
    // The record's diagnostics (its reasons alone) read as a quality: ungraded.
    OrvexResearchEvidenceQuality diagnostics;

    // Whether the record assessed exactly this artifact: same id, content hash, run and cutoff.
    bool binds(const OrvexResearchArtifact &artifact) const;
    // The assessment when it is a completed sidecar with sound hashes and the cutoff it claims;
    // otherwise the diagnostics, which keep the reasons but grade "Legacy / unverified".
    OrvexResearchEvidenceQuality quality() const;
};

// The quality to show for a final dossier: the dossier's own assessment when the run has no
// record, the record's when it binds the dossier, and nothing when the record is another
// report's (the dossier's own assessment is then stale).
ORVEX_APP_EXPORT OrvexResearchEvidenceQuality orvexResearchBoundQuality(
    const OrvexResearchArtifact &artifact, const OrvexResearchAssessmentBinding *record);

} // namespace orvex
