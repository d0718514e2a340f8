#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_artifact.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Which committed artifact a report shows, and whether it may be shown. Results point into the
// caller's run data instead of copying it (payloads are large and views rebuild often): a result
// is valid while the stages and the artifact map it was made from are unchanged.
namespace orvex {

using OrvexResearchArtifactMap = QHash<QString, OrvexResearchArtifact>;

enum class OrvexResearchArtifactStatus {
    loaded,
    notCommitted,
    loading,
    foreignRun,
    unsupportedSchema,
    malformed
};

struct ORVEX_APP_EXPORT OrvexResearchArtifactLookupResult {
    OrvexResearchArtifactStatus status = OrvexResearchArtifactStatus::notCommitted;
    // The stage the lookup settled on, if any.
    const OrvexResearchStageView *stage = nullptr;
    // Attached when loaded, and when unreadable but owned by the run.
    const OrvexResearchArtifact *artifact = nullptr;
    // The user text of a failed validation; empty otherwise.
    QString message;

    bool isLoaded() const { return status == OrvexResearchArtifactStatus::loaded; }
};

// The run's published final report; nothing while the run has none (yet).
ORVEX_APP_EXPORT std::optional<OrvexResearchArtifactLookupResult>
resolvePublishedOrvexResearchFinalArtifact(const OrvexResearchRunView &run,
    const QList<OrvexResearchStageView> &stages, const OrvexResearchArtifactMap &artifacts);

// A final report a final stage committed that is not (or not readably) published; nullptr when
// there is none. Its payload may be empty.
ORVEX_APP_EXPORT const OrvexResearchArtifact *resolveCandidateOrvexResearchFinalArtifact(
    const OrvexResearchRunView &run, const QList<OrvexResearchStageView> &stages,
    const OrvexResearchArtifactMap &artifacts);

// Whether a fetched artifact may be shown in place of `expectedKind` for run `runId`.
ORVEX_APP_EXPORT OrvexResearchArtifactLookupResult validateOrvexResearchArtifactForDisplay(
    const OrvexResearchArtifact &artifact, OrvexResearchArtifactKind expectedKind,
    QStringView runId, const OrvexResearchStageView *stage);

// The artifact of the first stage whose node key (as sent, or as parsed) is `nodeKey`.
ORVEX_APP_EXPORT OrvexResearchArtifactLookupResult lookupOrvexResearchStageArtifact(
    const OrvexResearchArtifactMap &artifacts, OrvexResearchArtifactKind expectedKind,
    QStringView nodeKey, QStringView runId, const QList<OrvexResearchStageView> &stages);

} // namespace orvex
