#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/evidence/orvex_research_bound_quality.h"
#include "app/research/evidence/orvex_research_evidence_quality.h"
#include "app/research/orvex_research_artifact.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// The server's re-check of a published report's frozen inputs, kept beside the run: which
// report artifact and content hash it assessed, the original cutoff, its state and format
// revision, and the evidence-quality summary it reached. Texts are the members' values written
// as text. Parsing never throws.
struct ORVEX_APP_EXPORT OrvexResearchAssessmentRecord {
    QString runId;
    QString hash;
    QString originalArtifactId;
    QString originalArtifactHash;
    QString state = QStringLiteral("unverified");
    QString assessmentRevision;
    std::optional<QDateTime> originalCutoff;
    std::optional<QDateTime> assessedAt;
    // The summary under "assessment", or the record's diagnostics when there is none.
    OrvexResearchEvidenceQuality assessment;
    json::Object raw;

    static OrvexResearchAssessmentRecord fromJson(const json::Object &object);

    // What the evidence-quality rules read of the record.
    OrvexResearchAssessmentBinding binding() const;
    bool binds(const OrvexResearchArtifact &artifact) const { return binding().binds(artifact); }
    OrvexResearchEvidenceQuality quality() const { return binding().quality(); }
};

// The quality a final report shows given its run's assessment record, if any.
ORVEX_APP_EXPORT OrvexResearchEvidenceQuality orvexResearchBoundQuality(
    const OrvexResearchArtifact &artifact,
    const std::optional<OrvexResearchAssessmentRecord> &record);

// A summary holding only "reasons", for a record that carries findings but no summary: the
// "reason_details" objects when there are any; else the bare "reasons" codes that name no
// finding (severity "unknown"), followed by one reason per finding.
ORVEX_APP_EXPORT json::Object orvexResearchAssessmentDiagnostics(const json::Object &record);

// One page of the frozen source checks of an assessment, with the sources, contexts and facts
// they refer to. `nextCursor` is empty on the last page.
struct ORVEX_APP_EXPORT OrvexResearchAssessmentCheckPage {
    QString assessmentHash;
    QString nextCursor;
    QList<json::Object> items; // "items", then "groups", then "supplemental"
    QList<json::Object> sources;
    QList<json::Object> contexts;
    QList<json::Object> facts;

    static OrvexResearchAssessmentCheckPage fromJson(const json::Object &object);
};

} // namespace orvex
