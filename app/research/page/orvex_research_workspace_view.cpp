/*
 * Works out the narrow toolbar's texts from plain values, so the functions hold no state and touch
 * no widget.
 */
#include "app/research/page/orvex_research_workspace_view.h"

#include "app/research/orvex_research_observation_state.h"
#include "app/research/report/orvex_research_status_texts.h"

namespace orvex {

QString orvexResearchHistoryToggleText(bool historyShown, int runCount)
{
    return (historyShown ? QStringLiteral("Hide history (%1)") : QStringLiteral("History (%1)"))
        .arg(runCount);
}

OrvexResearchToolbarHeading orvexResearchToolbarHeading(
    const std::optional<OrvexResearchRunSummary> &selected,
    const std::optional<OrvexResearchObservationState> &shown)
{
    // The history row wins even if the controller shows another run.
    if (selected)
        return {
            selected->symbol, orvexResearchJobStatusText(selected->status, selected->rawStatus)};
    // run() is read only after sharedRun() has tested true; otherwise both texts stay unset.
    if (shown && shown->sharedRun()) {
        const OrvexResearchRunView &run = shown->run();
        return {run.symbol, orvexResearchJobStatusText(run.status, run.rawStatus)};
    }
    return {};
}

} // namespace orvex
