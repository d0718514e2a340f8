#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_stages.h"

#include <QList>

// The display order of a run's stages and their counts per status.
namespace orvex {

// Negative, zero or positive as `a` comes before, with or after `b`: by the phase of the first
// segment of the node key (evidence first, publication last, unknown phases after it), then by
// round, then by node key.
ORVEX_APP_EXPORT int orvexResearchStageSortCompare(
    const OrvexResearchStageView &a, const OrvexResearchStageView &b);

// Every stage status falls into exactly one of succeeded, active, queued, blocked, skipped,
// failed and canceled.
struct ORVEX_APP_EXPORT OrvexResearchStageTotals {
    int total = 0;
    int finished = 0; // succeeded and skipped
    int succeeded = 0;
    int active = 0; // running and retrying
    int queued = 0; // queued, pending and ready
    int blocked = 0; // blocked and unknown
    int skipped = 0;
    int failed = 0;
    int canceled = 0;

    // Counts one more stage of `status`.
    void add(OrvexResearchStageStatus status);

    bool operator==(const OrvexResearchStageTotals &) const = default;
};

ORVEX_APP_EXPORT OrvexResearchStageTotals orvexResearchStageTotals(
    const QList<OrvexResearchStageView> &stages);

} // namespace orvex
