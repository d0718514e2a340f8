#pragma once

#include "app/research/evidence/orvex_research_assessment_record.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace orvex {

// The frozen-input assessment operations as the assessment controller sees them (the research
// client implements them). Each throws on any failure, its refusal of a bad run id included.
class OrvexResearchAssessmentApi {
public:
    virtual ~OrvexResearchAssessmentApi() = default;

    virtual QCoro::Task<OrvexResearchAssessmentRecord> getEvidenceAssessment(QString runId) = 0;
    // Asks the server to check the frozen inputs again; never starts a paid run.
    virtual QCoro::Task<OrvexResearchAssessmentRecord> reassessFrozenEvidence(QString runId) = 0;
    // One page of at most 50 checks; an empty cursor asks for the first page.
    virtual QCoro::Task<OrvexResearchAssessmentCheckPage> getAssessmentChecks(
        QString runId, QString assessmentHash, QString cursor = {})
        = 0;
};

} // namespace orvex
