/*
 * Holds one snapshot of how a run is being observed and derives new snapshots from it instead of
 * editing it in place. copyWith copies the fields, lays the given changes over them and passes the
 * result through the constructor, which guarantees a run object. isTerminal and elapsedTime rely
 * on that guarantee and read the run without a null check.
 */
#include "app/research/orvex_research_observation_state.h"

#include <QHashFunctions>

namespace orvex {

std::string_view connectionModeText(OrvexResearchConnectionMode mode)
{
    switch (mode) {
    case OrvexResearchConnectionMode::idle:
        return "idle";
    case OrvexResearchConnectionMode::connecting:
        return "connecting";
    case OrvexResearchConnectionMode::live:
        return "live";
    case OrvexResearchConnectionMode::reconnecting:
        return "reconnecting";
    case OrvexResearchConnectionMode::polling:
        return "polling";
    case OrvexResearchConnectionMode::signedOut:
        return "signed-out";
    }
    return "idle";
}

// A missing node key is hashed as -1. Artifacts are mixed in list order, so the same ones in
// another order usually hash differently. Anything hashed here must also count in equality, or
// equal values could get different hashes.
size_t qHash(const OrvexResearchPendingWork &work, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, work.snapshot);
    seed = combine(seed, work.stages);
    for (const OrvexResearchQueuedArtifact &artifact : work.artifacts) {
        seed = combine(seed, artifact.artifactId);
        seed = combine(seed, artifact.nodeKey ? int(*artifact.nodeKey) : -1);
        seed = combine(seed, artifact.nodeKeyText.value_or(QString()));
    }
    return seed;
}

// Each stage is copied once into its own constant object; later copies of the list share those
// objects.
OrvexResearchStageList sharedStages(const QList<OrvexResearchStageView> &stages)
{
    OrvexResearchStageList shared;
    shared.reserve(stages.size());
    for (const OrvexResearchStageView &stage : stages)
        shared.append(std::make_shared<const OrvexResearchStageView>(stage));
    return shared;
}

OrvexResearchObservationState::OrvexResearchObservationState(Fields fields) : m(std::move(fields))
{
    if (!m.run)
        m.run = std::make_shared<const OrvexResearchRunView>();
}

OrvexResearchObservationState OrvexResearchObservationState::copyWith(Changes changes) const
{
    // A change left unset keeps the current value. For the run, a null pointer means unchanged, so
    // copyWith cannot remove it.
    Fields next = m;
    if (changes.connection)
        next.connection = *changes.connection;
    if (changes.cursor)
        next.cursor = *changes.cursor;
    if (changes.epoch)
        next.epoch = *changes.epoch;
    if (changes.failures)
        next.failures = *changes.failures;
    if (changes.fetchQueue)
        next.fetchQueue = std::move(*changes.fetchQueue);
    if (changes.generation)
        next.generation = *changes.generation;
    if (changes.pending)
        next.pending = *changes.pending;
    if (changes.run)
        next.run = std::move(changes.run);
    if (changes.seenArtifacts)
        next.seenArtifacts = std::move(*changes.seenArtifacts);
    if (changes.stages)
        next.stages = std::move(*changes.stages);
    return OrvexResearchObservationState(std::move(next));
}

bool OrvexResearchObservationState::isTerminal() const
{
    return m.run->isTerminal();
}

std::chrono::milliseconds OrvexResearchObservationState::elapsedTime(const QDateTime &now) const
{
    // The clock stops at completedAt, or at updatedAt for a terminal run without one; otherwise it
    // runs to now.
    const QDateTime end = m.run->completedAt ? *m.run->completedAt
        : isTerminal()                       ? m.run->updatedAt
                                             : now.toUTC();
    // Created at 10:00:00 with an end of 10:01:30 gives 90000 ms. An end before the creation time,
    // as with clocks that disagree, gives 0 instead of a negative duration.
    return std::chrono::milliseconds(qMax<qint64>(0, m.run->createdAt.msecsTo(end)));
}

} // namespace orvex
