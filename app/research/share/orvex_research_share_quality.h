#pragma once

#include "app/app_export.h"
#include "app/research/share/orvex_research_shares.h"

class QVBoxLayout;

namespace orvex {

// "Qualified evidence · evidence cutoff 2026-11-30 21:00 UTC. Source quality is
// distinct ...": the grade the shared summary earns against the projection's
// cutoff.
ORVEX_APP_EXPORT QString orvexResearchShareQualityText(
    const OrvexResearchSharedProjection &projection);

// The shared summary's check results grouped by source family, one card per
// result; nothing when it has none.
ORVEX_APP_EXPORT void addOrvexResearchShareReasons(
    QVBoxLayout *column, const json::Object &evidenceQuality);

} // namespace orvex
