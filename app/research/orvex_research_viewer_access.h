#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QString>

#include <optional>

namespace orvex {

// What the signed-in user may do with research.
struct ORVEX_APP_EXPORT OrvexResearchViewerAccess {
    bool authenticated = false;
    std::optional<QString> userId;
    bool researchEnabled = false;
    bool llmFeaturesEnabled = false;

    // From the backend client's signed-in user; nullptr when nobody is signed in.
    static OrvexResearchViewerAccess fromUser(const json::Object *user);

    bool operator==(const OrvexResearchViewerAccess &) const = default;
};

} // namespace orvex
