#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What the state of a stage or run means, in the user's words.
namespace orvex {

enum class OrvexResearchTone { neutral, positive, warning, negative };

struct OrvexResearchExplanation {
    OrvexResearchTone tone = OrvexResearchTone::neutral;
    QString title;
    QString body;

    bool operator==(const OrvexResearchExplanation &) const = default;
};

// "Queued", "Running", "Completed"...; an unrecognised status shows as sent.
ORVEX_APP_EXPORT QString orvexResearchStageStatusLabel(
    OrvexResearchStageStatus status, QStringView rawStatus);
// "Queued", "Cancelling", "Succeeded"...; an unrecognised status shows as sent.
ORVEX_APP_EXPORT QString orvexResearchJobStatusText(
    OrvexResearchRunStatus status, QStringView rawStatus);

// What a failure category means; the text as sent wins over the parsed category.
ORVEX_APP_EXPORT OrvexResearchExplanation explainOrvexResearchFailureCategory(
    const std::optional<OrvexResearchErrorCategory> &category,
    const std::optional<QString> &rawCategory);

// One line on where a stage stands.
ORVEX_APP_EXPORT QString explainOrvexResearchStage(const OrvexResearchStageView &stage);
// Where the run as a whole stands.
ORVEX_APP_EXPORT OrvexResearchExplanation explainOrvexResearchRun(
    const OrvexResearchRunView &run, const QList<OrvexResearchStageView> &stages);

ORVEX_APP_EXPORT bool isOrvexResearchActionableValidity(
    OrvexResearchValidityState validity, QStringView rawValidity);
ORVEX_APP_EXPORT bool isOrvexResearchInsufficientEvidence(
    OrvexResearchValidityState validity, QStringView rawValidity);

} // namespace orvex
