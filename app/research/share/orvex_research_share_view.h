#pragma once

#include "app/app_export.h"
#include "app/research/share/orvex_research_shares.h"

#include <QString>

#include <optional>

// The lines of the share dialog, from the records they show.
namespace orvex {

// "MRDN · 12 months · recommendation hold · validity valid".
ORVEX_APP_EXPORT QString orvexResearchShareHeadline(
    const OrvexResearchSharedProjection &projection);
// "4 evidence summaries · withheld by the server: 5 analyst_reports, 2 private_evidence".
ORVEX_APP_EXPORT QString orvexResearchShareEvidenceLine(
    const OrvexResearchSharedProjection &projection);
// "Reviewed view <16 hash characters> · 2048 bytes · layers analysts, debate".
ORVEX_APP_EXPORT QString orvexResearchShareHashLine(const OrvexResearchSharePreview &preview);
// "Layers: analysts, debate · view <12 hash characters>".
ORVEX_APP_EXPORT QString orvexResearchShareRecordLine(const OrvexResearchShareRecord &record);
// "<hash> · policy <version> · checker <version>" when the summary names its assessment.
ORVEX_APP_EXPORT std::optional<QString> orvexResearchShareAssessmentLine(
    const json::Object &evidenceQuality);

} // namespace orvex
