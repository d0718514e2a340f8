#pragma once

#include "app/app_export.h"
#include "app/research/dossier/layers/orvex_research_layer_parts.h"
#include "app/research/report/orvex_research_layers.h"

#include <QString>

namespace orvex {

// What the content of `slug` is built from, as text: two builds of one run with the same
// signature show the same content, so a live run's commit to another layer leaves it in place.
// Empty for the layers that keep their own widgets (Evidence, Inspect).
ORVEX_APP_EXPORT QString orvexResearchLayerSignature(
    OrvexResearchLayerSlug slug, const OrvexResearchLayerInputs &inputs);

} // namespace orvex
