#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_run_config.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One row of the saved-runs history.
struct ORVEX_APP_EXPORT OrvexResearchRunSummary {
    QString id;
    QString symbol;
    OrvexResearchRunStatus status = OrvexResearchRunStatus::unknown;
    QString rawStatus;
    OrvexResearchPresetId presetId = OrvexResearchPresetId::unknown;
    QString rawPresetId;
    OrvexResearchHorizon horizon;
    QDateTime createdAt;
    QString rawCreatedAt;
    OrvexResearchInputMode inputMode = OrvexResearchInputMode::refresh;
    std::optional<QDateTime> evidenceCutoff; // nothing when its text is empty
    QString rawEvidenceCutoff;

    static OrvexResearchRunSummary fromJson(const json::Object &object);
};

// One page of the history; no cursor means there is no further page.
struct ORVEX_APP_EXPORT OrvexResearchRunHistoryPage {
    QList<OrvexResearchRunSummary> runs;
    std::optional<QString> nextCursor;

    static OrvexResearchRunHistoryPage fromJson(const json::Object &object);
};

} // namespace orvex
