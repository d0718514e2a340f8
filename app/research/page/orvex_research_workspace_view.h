#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_history.h"

#include <QString>

#include <optional>

namespace orvex {

class OrvexResearchObservationState;

// History and report side by side from this width on; the history then takes this much.
inline constexpr int kOrvexResearchWideBreakpoint = 860;
inline constexpr int kOrvexResearchHistoryPaneWidth = 260;

inline bool isOrvexResearchWorkspaceWide(int width)
{
    return width >= kOrvexResearchWideBreakpoint;
}

// In the narrow layout the history shows until a run is selected, then when asked for.
inline bool isOrvexResearchHistoryShown(bool runSelected, bool historyOpen)
{
    return !runSelected || historyOpen;
}

// "Hide history (<n>)" or "History (<n>)".
ORVEX_APP_EXPORT QString orvexResearchHistoryToggleText(bool historyShown, int runCount);

// What the narrow toolbar names: the selected run's symbol and status, from its history row,
// else from the run the run controller shows.
struct OrvexResearchToolbarHeading {
    std::optional<QString> title;
    std::optional<QString> status;

    bool operator==(const OrvexResearchToolbarHeading &) const = default;
};
ORVEX_APP_EXPORT OrvexResearchToolbarHeading orvexResearchToolbarHeading(
    const std::optional<OrvexResearchRunSummary> &selected,
    const std::optional<OrvexResearchObservationState> &shown);

} // namespace orvex
