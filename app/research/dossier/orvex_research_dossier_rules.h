#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_observation_state.h"
#include "app/research/report/orvex_research_layers.h"
#include "app/research/report/orvex_research_stage_order.h"
#include "app/ui/palette.h"

#include <QString>

#include <optional>

// How the dossier's layer rail and stage progress read, apart from the widgets.
namespace orvex {

// Below this width the rail stacks above the layer content; an unbounded width is wide.
inline constexpr int kOrvexResearchDossierNarrowBelow = 760;
inline constexpr int kOrvexResearchLayerRailWidth = 230;

ORVEX_APP_EXPORT bool isOrvexResearchDossierNarrow(std::optional<int> availableWidth);

// A failed, canceled or expired run: work still waiting will not run.
ORVEX_APP_EXPORT bool orvexResearchRunEndedWithoutSuccess(OrvexResearchRunStatus status);

ORVEX_APP_EXPORT ColorGetter orvexResearchLayerStateColor(OrvexResearchLayerState state);
ORVEX_APP_EXPORT ColorGetter orvexResearchStageCellColor(OrvexResearchStageStatus status);

// Empty while idle.
ORVEX_APP_EXPORT QString orvexResearchConnectionText(OrvexResearchConnectionMode mode);

// "3 of 8 stages completed · 1 running · 2 queued"...
ORVEX_APP_EXPORT QString orvexResearchProgressCountsText(
    const OrvexResearchStageTotals &totals, bool runEndedWithoutSuccess);

// The connection text and, after a failed refresh, that the last saved state is shown; empty
// when there is nothing to say.
ORVEX_APP_EXPORT QString orvexResearchProgressStatusLine(
    OrvexResearchConnectionMode mode, const std::optional<QString> &notice);

} // namespace orvex
