#pragma once

#include "app/app_export.h"

#include <QString>

namespace orvex {

// What a check looked at, in words: "quarterly income statement, Q3 FY2024", "final report —
// published claim #1 (numeric figure)"; "" when neither key says.
ORVEX_APP_EXPORT QString formatOrvexResearchSourceLabel(
    const QString &requirementId, const QString &memberKey);

} // namespace orvex
