/*
 * Moves the observation of a followed run from one value to the next and hands out the reads it
 * owes. A snapshot or stage list has to match the state's epoch first and then its cursor; one
 * that falls behind the cursor is dropped and owed again. What passes feeds its artifact ids
 * through one queueing step, where the seen set keeps an id from being queued twice. The owed work
 * leaves through takeOrvexResearchWork, and a failed read puts its part back through
 * requeueOrvexResearchWork. Connection changes touch just the mode and the failure count.
 */
#include "app/research/orvex_research_reducer.h"

#include "app/research/orvex_research_reducer_steps.h"

#include <algorithm>

namespace orvex {

namespace research {

// Raising the epoch is what cuts off reads already under way: their results carry the old number
// and fail the epoch checks below. The fetch queue and seen ids are not named here, so they carry
// over and artifacts already handled are not queued again.
OrvexResearchObservationState restartObservation(const OrvexResearchObservationState &state,
    std::optional<qint64> cursor, std::optional<qint64> generation,
    std::shared_ptr<const OrvexResearchRunView> run)
{
    return state.copyWith({
        .connection = OrvexResearchConnectionMode::connecting,
        .cursor = cursor,
        .epoch = state.epoch() + 1,
        .generation = generation,
        .pending = OrvexResearchPendingFlags {true, true},
        .run = std::move(run),
    });
}

QueuedArtifacts queueArtifacts(
    QueuedArtifacts queued, const QList<OrvexResearchQueuedArtifact> &candidates)
{
    for (const OrvexResearchQueuedArtifact &candidate : candidates) {
        // The seen set grows inside the loop, so repeats within one candidate list are caught too:
        // candidates a, b, a queue just a and b.
        if (candidate.artifactId.isEmpty() || queued.seen.contains(candidate.artifactId))
            continue;
        queued.seen = queued.seen.with(candidate.artifactId);
        queued.queue.append(candidate);
    }
    return queued;
}

QueuedArtifacts queueArtifacts(const OrvexResearchObservationState &state,
    const QList<OrvexResearchQueuedArtifact> &candidates)
{
    return queueArtifacts({state.fetchQueue(), state.seenArtifacts()}, candidates);
}

OrvexResearchQueuedArtifact finalDossierArtifact(const QString &artifactId)
{
    return {artifactId, OrvexResearchNodeKey::finalDossier, QStringLiteral("final_dossier")};
}

} // namespace research

namespace {

// A run's generation; 1 when it has none.
qint64 runGeneration(const OrvexResearchRunView &run)
{
    return run.generation.saturated(1);
}

// A run's revision, the cursor of its events; 0 when it has none.
qint64 runCursor(const OrvexResearchRunView &run)
{
    return run.revision.saturated(0);
}

// The artifacts the stages hold, in list order.
QList<OrvexResearchQueuedArtifact> stageArtifacts(const QList<OrvexResearchStageView> &stages)
{
    QList<OrvexResearchQueuedArtifact> candidates;
    for (const OrvexResearchStageView &stage : stages) {
        if (stage.currentArtifactId && !stage.currentArtifactId->isEmpty())
            candidates.append({*stage.currentArtifactId, stage.nodeKey, stage.rawNodeKey});
    }
    return candidates;
}

} // namespace

OrvexResearchObservationState initialOrvexResearchObservation(const OrvexResearchRunView &run,
    const QList<OrvexResearchStageView> &stages, const QStringList &heldArtifactIds)
{
    // Stage artifacts go in before the final dossier. If a stage already holds the same id, its
    // entry with the stage's node key stays and the dossier entry is skipped as seen.
    QList<OrvexResearchQueuedArtifact> candidates = stageArtifacts(stages);
    if (run.finalArtifactId)
        candidates.append(research::finalDossierArtifact(*run.finalArtifactId));
    // Held artifacts count as seen, so they are never fetched again.
    research::QueuedArtifacts queued
        = research::queueArtifacts({{}, OrvexResearchArtifactIds(heldArtifactIds)}, candidates);
    return OrvexResearchObservationState({
        .runId = run.id,
        .generation = runGeneration(run),
        .cursor = runCursor(run),
        .run = std::make_shared<const OrvexResearchRunView>(run),
        .stages = sharedStages(stages),
        .fetchQueue = std::move(queued.queue),
        .seenArtifacts = std::move(queued.seen),
    });
}

OrvexResearchObservationState applyOrvexResearchSnapshot(
    const OrvexResearchObservationState &state, const OrvexResearchRunView &run, qint64 fetchEpoch)
{
    const qint64 generation = runGeneration(run);
    const qint64 cursor = runCursor(run);
    // A result of an earlier epoch, another run or an older generation changes nothing, and does
    // not set the snapshot flag again either.
    if (fetchEpoch != state.epoch() || run.id != state.runId() || generation < state.generation())
        return state;
    // With the state at cursor 12, a snapshot of the same generation at 9 would undo frames 10 to
    // 12, so only the snapshot flag is set. A newer generation skips this test, since its cursor
    // may be lower. The floor of 0 refuses a negative snapshot cursor even when the state's own is
    // negative.
    if (generation == state.generation() && cursor < qMax<qint64>(state.cursor(), 0)) {
        // Older than the frames already applied: read it again.
        return state.copyWith(
            {.pending = OrvexResearchPendingFlags {true, state.pending().stages}});
    }
    // True just until the id enters the seen set, so later snapshots naming the same dossier do
    // not ask for the stage list again on its account.
    const bool finalOwed = run.finalArtifactId && !run.finalArtifactId->isEmpty()
        && !state.seenArtifacts().contains(*run.finalArtifactId);
    research::QueuedArtifacts queued = research::queueArtifacts(state,
        finalOwed ? QList {research::finalDossierArtifact(*run.finalArtifactId)}
                  : QList<OrvexResearchQueuedArtifact>());
    // A snapshot carries no stage list, so any sign of progress owes one: a cursor going from 12
    // to 15, a changed status or a new final artifact. With none of these, a stage read already
    // owed stays owed.
    const bool stagesOwed = state.pending().stages || cursor > state.cursor()
        || run.status != state.run().status || finalOwed;
    const bool newerGeneration = generation > state.generation();
    // A newer generation raises the epoch, which drops reads begun for the old one, and resets the
    // connection by whether the run has ended. Within the same generation both stay as they are,
    // so a live stream is not disturbed. The snapshot flag clears because this read has met it.
    return state.copyWith({
        .connection = newerGeneration
            ? std::optional(run.isTerminal() ? OrvexResearchConnectionMode::idle
                                             : OrvexResearchConnectionMode::connecting)
            : std::nullopt,
        .cursor = cursor,
        .epoch = newerGeneration ? std::optional(state.epoch() + 1) : std::nullopt,
        .fetchQueue = std::move(queued.queue),
        .generation = generation,
        .pending = OrvexResearchPendingFlags {false, stagesOwed || newerGeneration},
        .run = std::make_shared<const OrvexResearchRunView>(run),
        .seenArtifacts = std::move(queued.seen),
    });
}

OrvexResearchObservationState applyOrvexResearchStages(const OrvexResearchObservationState &state,
    const QList<OrvexResearchStageView> &stages, qint64 fetchCursor, qint64 fetchEpoch)
{
    if (fetchEpoch != state.epoch())
        return state;
    // The cursors must be equal: a list requested at 12 is dropped once the state stands at 14,
    // whether frames or a snapshot moved it.
    if (state.cursor() != fetchCursor) {
        // Frames arrived while the list was read: it may already be behind them.
        return state.copyWith(
            {.pending = OrvexResearchPendingFlags {state.pending().snapshot, true}});
    }
    research::QueuedArtifacts queued = research::queueArtifacts(state, stageArtifacts(stages));
    return state.copyWith({
        .fetchQueue = std::move(queued.queue),
        .pending = OrvexResearchPendingFlags {state.pending().snapshot, false},
        .seenArtifacts = std::move(queued.seen),
        .stages = sharedStages(stages),
    });
}

std::pair<OrvexResearchObservationState, OrvexResearchPendingWork> takeOrvexResearchWork(
    const OrvexResearchObservationState &state)
{
    // The work is copied out before the state is cleared, so the caller has to keep the returned
    // state or the same work is handed out twice. Seen ids stay, which keeps a later list from
    // queueing an artifact whose fetch is under way.
    OrvexResearchPendingWork work {
        state.pending().snapshot, state.pending().stages, state.fetchQueue()};
    if (work.isEmpty())
        return {state, std::move(work)};
    return {state.copyWith({.fetchQueue = QList<OrvexResearchQueuedArtifact>(),
                .pending = OrvexResearchPendingFlags {}}),
        std::move(work)};
}

OrvexResearchObservationState requeueOrvexResearchWork(const OrvexResearchObservationState &state,
    const QList<OrvexResearchQueuedArtifact> &artifacts, bool snapshot, bool stages)
{
    const QList<OrvexResearchQueuedArtifact> &before = state.fetchQueue();
    QList<OrvexResearchQueuedArtifact> queue = before;
    for (const OrvexResearchQueuedArtifact &artifact : artifacts) {
        // Compares with the queue and not with the seen set: taken artifacts are still marked
        // seen, so queueArtifacts would skip every one and the retry would be lost.
        const bool queued = std::any_of(before.cbegin(), before.cend(),
            [&](const auto &held) { return held.artifactId == artifact.artifactId; });
        if (!queued)
            queue.append(artifact);
    }
    // The flags are joined by "or", so passing false leaves a read that is already owed in place.
    return state.copyWith({
        .fetchQueue = std::move(queue),
        .pending = OrvexResearchPendingFlags {state.pending().snapshot || snapshot,
            state.pending().stages || stages},
    });
}

OrvexResearchObservationState orvexResearchConnectionChanged(
    const OrvexResearchObservationState &state, OrvexResearchConnectionChange change)
{
    if (change == OrvexResearchConnectionChange::open)
        return state.copyWith({.connection = OrvexResearchConnectionMode::live, .failures = 0});
    // Every change but `open` counts as a failure. From 0 the count gives reconnecting at 1 and 2
    // and polling at 3, and further failures stay at polling until an `open` resets it.
    const qint64 failures = state.failures() + 1;
    return state.copyWith({
        .connection = failures >= 3 ? OrvexResearchConnectionMode::polling
                                    : OrvexResearchConnectionMode::reconnecting,
        .failures = failures,
    });
}

} // namespace orvex
