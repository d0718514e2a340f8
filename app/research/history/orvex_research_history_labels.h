#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_history.h"
#include "app/research/orvex_research_run_config.h"

#include <QString>

namespace orvex {

// "Balanced" and the like; a preset this client does not know shows as the server wrote it.
ORVEX_APP_EXPORT QString orvexResearchPresetLabel(
    OrvexResearchPresetId preset, const QString &rawPreset);
// "6 months · Investing"; "Standard horizon" when nothing is known.
ORVEX_APP_EXPORT QString orvexResearchHorizonSummaryLabel(const OrvexResearchHorizon &horizon);

// What a history row shows of its run.
struct ORVEX_APP_EXPORT OrvexResearchHistoryRowTexts {
    QString title;
    QString status;
    QString configuration; // horizon and preset
    QString started;
    QString evidence;
    bool savedEvidence = false; // the run reused saved inputs: shown in the caution colour
    QString accessibleName;
};
ORVEX_APP_EXPORT OrvexResearchHistoryRowTexts orvexResearchHistoryRowTexts(
    const OrvexResearchRunSummary &summary, const QString &statusLabel);

// The compare bar's count of picks (1 or 2).
ORVEX_APP_EXPORT QString orvexResearchCompareBarText(qsizetype picks);

} // namespace orvex
