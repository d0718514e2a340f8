#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_assessment_record.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/report/orvex_research_artifact_lookup.h"

#include <QList>
#include <QString>

#include <optional>

// The five facts of the recommendation header, worked out from the run and its final report.
namespace orvex {

struct OrvexResearchHeaderFact {
    QString label;
    QString value;
    QString note;

    bool operator==(const OrvexResearchHeaderFact &) const = default;
};

// The report the header reads: the published artifact, else the published lookup's once loaded.
ORVEX_APP_EXPORT const OrvexResearchArtifact *orvexResearchHeaderReport(
    const OrvexResearchArtifact *published, const OrvexResearchArtifactLookupResult *lookup);

// "Actionable", "Insufficient evidence", "Pending" or "Not actionable (<validity>)".
ORVEX_APP_EXPORT QString orvexResearchValidityText(const OrvexResearchRunView &run);

// Horizon, cutoff, evidence quality, recommendation validity and research job, in that order.
// `record` is the assessment controller's record of the run, when it has one.
ORVEX_APP_EXPORT QList<OrvexResearchHeaderFact> orvexResearchHeaderFacts(
    const OrvexResearchRunView &run, const OrvexResearchArtifact *report,
    const OrvexResearchArtifactLookupResult *lookup,
    const std::optional<OrvexResearchAssessmentRecord> &record);

} // namespace orvex
