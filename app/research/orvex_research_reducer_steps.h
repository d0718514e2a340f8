#pragma once

#include "app/research/orvex_research_observation_state.h"

#include <QList>

#include <optional>

// Steps the reducer functions share; not for callers outside the reducer.
namespace orvex::research {

// The epoch raised, both reads owed and the connection `connecting`; the given cursor,
// generation and run replace the state's.
OrvexResearchObservationState restartObservation(const OrvexResearchObservationState &state,
    std::optional<qint64> cursor = std::nullopt, std::optional<qint64> generation = std::nullopt,
    std::shared_ptr<const OrvexResearchRunView> run = nullptr);

struct QueuedArtifacts {
    QList<OrvexResearchQueuedArtifact> queue;
    OrvexResearchArtifactIds seen;
};

// The candidates appended to the queue in order, skipping empty ids and ids already seen.
QueuedArtifacts queueArtifacts(
    QueuedArtifacts queued, const QList<OrvexResearchQueuedArtifact> &candidates);
// The same, starting from the state's queue and seen ids.
QueuedArtifacts queueArtifacts(const OrvexResearchObservationState &state,
    const QList<OrvexResearchQueuedArtifact> &candidates);

// The final dossier's queue entry.
OrvexResearchQueuedArtifact finalDossierArtifact(const QString &artifactId);

} // namespace orvex::research
