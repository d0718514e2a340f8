#pragma once

#include "app/app_export.h"
#include "app/research/report/orvex_research_layers.h"
#include "app/shared/deep_link_targets.h"

#include <optional>

namespace orvex {

// The layer a link's segment names; none for no segment or one that names no layer.
ORVEX_APP_EXPORT std::optional<OrvexResearchLayerSlug> orvexResearchLayerFromLink(
    const std::optional<QString> &segment);

// Whether every run id the target names, trimmed, is a run id; a target naming anything else
// cannot be followed.
ORVEX_APP_EXPORT bool orvexResearchTargetRunIdsValid(const OrvexResearchTarget &target);

} // namespace orvex
