#include "app/research/page/orvex_research_workspace_view.h"

#include "app/research/orvex_research_observation_state.h"
#include "app/research/report/orvex_research_status_texts.h"

#include <QStringList>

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
    if (selected)
        return {
            selected->symbol, orvexResearchJobStatusText(selected->status, selected->rawStatus)};
    if (shown && shown->sharedRun()) {
        const OrvexResearchRunView &run = shown->run();
        return {run.symbol, orvexResearchJobStatusText(run.status, run.rawStatus)};
    }
    return {};
}

QString orvexResearchStageCountsText(const OrvexResearchStageTotals &totals)
{
    if (totals.total == 0)
        return QStringLiteral("No stages reported yet");
    QStringList parts {
        QStringLiteral("%1 of %2 stages finished").arg(totals.finished).arg(totals.total)};
    const auto add = [&parts](int count, const char *label) {
        if (count > 0)
            parts.append(QStringLiteral("%1 %2").arg(count).arg(QLatin1String(label)));
    };
    add(totals.active, "running");
    add(totals.queued, "queued");
    add(totals.blocked, "blocked");
    add(totals.failed, "failed");
    add(totals.canceled, "canceled");
    return parts.join(QStringLiteral(" · "));
}

} // namespace orvex
