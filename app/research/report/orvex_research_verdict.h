#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_run_config.h"
#include "app/research/orvex_research_run_view.h"

#include <QString>

#include <optional>

// What a run recommends, read from the run record alone (never from the report's payload).
namespace orvex {

enum class OrvexResearchVerdictTone { buy, sell, hold, none, pending };

struct OrvexResearchVerdict {
    QString label;
    QString explanation;
    OrvexResearchVerdictTone tone = OrvexResearchVerdictTone::none;

    bool operator==(const OrvexResearchVerdict &) const = default;
};

ORVEX_APP_EXPORT OrvexResearchVerdict orvexResearchVerdictFor(const OrvexResearchRunView &run);

// "Buy", "Hold" or "Sell" for those words in any case, around blanks; nothing otherwise.
ORVEX_APP_EXPORT std::optional<QString> orvexResearchRecommendationWord(
    const std::optional<QString> &text);

// "12 months · long term": the raw unit and style, or their names when not sent.
ORVEX_APP_EXPORT QString orvexResearchConfiguredHorizonText(const OrvexResearchHorizon &horizon);

} // namespace orvex
