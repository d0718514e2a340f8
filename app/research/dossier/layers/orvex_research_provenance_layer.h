#pragma once

#include "app/app_export.h"
#include "app/research/dossier/layers/orvex_research_layer_parts.h"

#include <QWidget>

namespace orvex {

// How the run's evidence was captured, its frozen configuration, recorded versions, model plan,
// stages, loaded reports and the sources its final report cites.
ORVEX_APP_EXPORT QWidget *orvexResearchProvenanceLayer(const OrvexResearchLayerInputs &inputs);

} // namespace orvex
