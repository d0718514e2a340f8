#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// Whether one data source or analyst was available to the run.
struct OrvexResearchNormalizedCoverageEntry {
    QString label;
    QString status; // as sent
    QString statusLabel;
    std::optional<QString> reason; // never empty
};

// The entries of a coverage object in its own order; values that are neither an
// object nor a text are skipped.
ORVEX_APP_EXPORT QList<OrvexResearchNormalizedCoverageEntry> normalizeOrvexResearchCoverageMap(
    const json::Value *coverage);

} // namespace orvex
