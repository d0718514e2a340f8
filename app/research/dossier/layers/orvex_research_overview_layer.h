#pragma once

#include "app/app_export.h"
#include "app/research/dossier/layers/orvex_research_layer_parts.h"

#include <QWidget>

#include <functional>

namespace orvex {

class OrvexResearchAssessmentController;
class UiPreferences;

// The Summary layer's extra services: the assessment panel heads the report with them.
struct OrvexResearchOverviewServices {
    OrvexResearchAssessmentController *assessment = nullptr;
    UiPreferences *preferences = nullptr;
    std::function<void()> onOpenInspect;
};

// The published final report section by section, or a card saying why there is none.
ORVEX_APP_EXPORT QWidget *orvexResearchOverviewLayer(
    const OrvexResearchLayerInputs &inputs, const OrvexResearchOverviewServices &services);

} // namespace orvex
