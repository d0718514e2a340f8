#pragma once

#include "app/app_export.h"
#include "app/research/dossier/layers/orvex_research_layer_parts.h"

#include <QWidget>

// The Proposal and Risk review layers: the provisional proposal as it was tested, and each risk
// round's three reviews with the final report's decision on every proposed change.
namespace orvex {

ORVEX_APP_EXPORT QWidget *orvexResearchProposalView(const OrvexResearchLayerInputs &inputs);
ORVEX_APP_EXPORT QWidget *orvexResearchRiskView(const OrvexResearchLayerInputs &inputs);

} // namespace orvex
