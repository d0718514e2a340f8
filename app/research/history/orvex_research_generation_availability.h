#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_viewer_access.h"

#include <QString>

#include <optional>

namespace orvex {

// Whether the signed-in account may start new research, and what to tell it when not. Saved
// runs stay readable either way.
struct ORVEX_APP_EXPORT OrvexResearchGenerationAvailability {
    bool allowed = false;
    std::optional<OrvexResearchPreflightReason> reason;
    std::optional<QString> code; // the reason's wire word
    QString title;
    QString message;

    static OrvexResearchGenerationAvailability resolve(const OrvexResearchViewerAccess &access);

    // The title, or "New research unavailable" when there is none.
    QString titleOrFallback() const;
};

} // namespace orvex
