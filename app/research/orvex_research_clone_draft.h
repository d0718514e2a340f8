#pragma once

#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_run_config.h"

#include <QDateTime>
#include <QString>

namespace orvex {

// What the builder starts from when the user starts a run again from an earlier one.
struct OrvexResearchCloneDraft {
    QString sourceRunId;
    OrvexResearchRunConfig config;
    OrvexResearchInputMode inputMode = OrvexResearchInputMode::refresh;
    QDateTime evidenceCutoff;
    bool budgetPolicyChanged = false;
};

} // namespace orvex
