#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_clone_draft.h"
#include "app/research/orvex_research_run_view.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

enum class OrvexResearchActionKind { cancel, recover, exportMarkdown };

// `ambiguous`: the request may or may not have reached the server (recover only).
enum class OrvexResearchActionState { idle, busy, succeeded, failed, ambiguous };

// "idle", "busy", "succeeded", "failed" or "ambiguous".
ORVEX_APP_EXPORT QString orvexResearchActionStateName(OrvexResearchActionState state);

// What the last lifecycle action came to, with the sentence shown for it.
struct OrvexResearchActionOutcome {
    OrvexResearchActionKind kind = OrvexResearchActionKind::cancel;
    OrvexResearchActionState state = OrvexResearchActionState::idle;
    QString message;

    bool operator==(const OrvexResearchActionOutcome &) const = default;
};

// Which lifecycle actions a run allows, each with the text that explains it.
struct OrvexResearchActionEligibility {
    bool canCancel = false;
    QString cancelWhy;
    bool canRecover = false;
    QString recoverWhy;
    bool canStartAgain = false;
    QString startAgainWhy;

    bool operator==(const OrvexResearchActionEligibility &) const = default;
};

// `now` decides whether the run's time limit has passed.
ORVEX_APP_EXPORT OrvexResearchActionEligibility orvexResearchActionEligibility(
    const OrvexResearchRunView &run, bool canStartPaidResearch, const QString &startBlockedReason,
    const QDateTime &now);

// The server's name when it is a plain, safe Markdown file name, else one built from the run's
// symbol and id.
ORVEX_APP_EXPORT QString orvexResearchExportFilename(
    const OrvexResearchRunView &run, const std::optional<QString> &serverFileName);

ORVEX_APP_EXPORT OrvexResearchCloneDraft orvexResearchCloneDraftFor(
    const OrvexResearchRunView &run);

} // namespace orvex
