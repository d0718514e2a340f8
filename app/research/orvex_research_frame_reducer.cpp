/*
 * Folds validated event frames and control messages of one run into a new observation state,
 * leaving the state passed in as it was. A frame must first fit the state's epoch, run, cursor and
 * generation. The next frame in order moves the cursor and is applied by its type, while a gap or
 * a newer generation restarts the observation. Applying an event patches what the frame itself
 * tells, such as a stage's status, and marks the snapshot or the stages as still to be read.
 */
#include "app/research/orvex_research_frame_validation.h"
#include "app/research/orvex_research_reducer.h"
#include "app/research/orvex_research_reducer_steps.h"

namespace orvex {

namespace {

// What one stage event changes in the stages it names: the key and its text select them, the other
// fields are written over theirs.
struct StageOverlay {
    std::optional<OrvexResearchNodeKey> nodeKey;
    std::optional<QString> nodeKeyText;
    QString statusText;
    OrvexResearchStageStatus status = OrvexResearchStageStatus::unknown;
    bool clearError = false;
    std::optional<QString> currentArtifactId;
};

// One matching identity is enough. An unknown key or an empty text matches nothing, since
// otherwise one event would patch every stage whose key was not recognized.
bool overlayMatches(const StageOverlay &overlay, const OrvexResearchStageView &stage)
{
    const bool byKey = overlay.nodeKey && *overlay.nodeKey != OrvexResearchNodeKey::unknown
        && *overlay.nodeKey == stage.nodeKey;
    const bool byText = overlay.nodeKeyText && !overlay.nodeKeyText->isEmpty()
        && *overlay.nodeKeyText == stage.rawNodeKey;
    return byKey || byText;
}

// Every stage of the node takes the new status; the list passed in when none matches.
OrvexResearchStageList overlayStages(
    const OrvexResearchStageList &stages, const StageOverlay &overlay)
{
    // With neither a key nor a text no stage could match.
    if (!overlay.nodeKey && (!overlay.nodeKeyText || overlay.nodeKeyText->isEmpty()))
        return stages;
    OrvexResearchStageList patched = stages;
    for (std::shared_ptr<const OrvexResearchStageView> &stage : patched) {
        if (!overlayMatches(overlay, *stage))
            continue;
        // The views are const and shared with the state passed in, so a changed stage is a new
        // object and the old state keeps its own.
        auto copy = std::make_shared<OrvexResearchStageView>(*stage);
        copy->status = overlay.status;
        copy->rawStatus = overlay.statusText;
        // Without an artifact id in the overlay the stage keeps the artifact it had.
        if (overlay.currentArtifactId)
            copy->currentArtifactId = overlay.currentArtifactId;
        if (overlay.clearError) {
            copy->lastErrorCategory.reset();
            copy->rawLastErrorCategory.reset();
        }
        stage = std::move(copy);
    }
    return patched;
}

// A copy of the run with just the given fields replaced. Status and raw status are separate
// arguments, so a caller that sets one must pass the other to keep them in step.
std::shared_ptr<const OrvexResearchRunView> runWith(const OrvexResearchRunView &run,
    std::optional<qint64> generation, std::optional<OrvexResearchRunStatus> status = {},
    std::optional<QString> rawStatus = {})
{
    auto copy = std::make_shared<OrvexResearchRunView>(run);
    if (generation)
        copy->generation = OrvexResearchIntegerView::of(*generation);
    if (status)
        copy->status = *status;
    if (rawStatus)
        copy->rawStatus = *rawStatus;
    return copy;
}

OrvexResearchObservationState applyEventType(
    const OrvexResearchObservationState &next, const OrvexResearchValidatedEventFrame &frame)
{
    // A commit is the one case that hands on the artifact id and clears the stage's last error; a
    // start or a scheduled retry leaves both alone.
    const auto patchStages
        = [&](QString statusText, OrvexResearchStageStatus status, bool committed = false) {
              const StageOverlay overlay {frame.nodeKey, frame.nodeKeyText, std::move(statusText),
                  status, committed, committed ? frame.artifactId : std::nullopt};
              return overlayStages(next.stages(), overlay);
          };
    // Keeps a snapshot that is already owed: with {true, false} pending, a stage event gives
    // {true, true}.
    const OrvexResearchPendingFlags stagesOwed {next.pending().snapshot, true};
    if (frame.type == u"stage.started") {
        return next.copyWith({.pending = stagesOwed,
            .stages = patchStages(QStringLiteral("running"), OrvexResearchStageStatus::running)});
    }
    if (frame.type == u"stage.retry_scheduled") {
        return next.copyWith({.pending = stagesOwed,
            .stages = patchStages(QStringLiteral("queued"), OrvexResearchStageStatus::queued)});
    }
    if (frame.type == u"artifact.committed") {
        // Starts from the present queue and seen set, so a commit without an artifact id puts both
        // back unchanged.
        research::QueuedArtifacts queued {next.fetchQueue(), next.seenArtifacts()};
        if (frame.artifactId && !frame.artifactId->isEmpty()) {
            queued = research::queueArtifacts(
                next, {{*frame.artifactId, frame.nodeKey, frame.nodeKeyText}});
        }
        return next.copyWith({
            .fetchQueue = std::move(queued.queue),
            .pending = stagesOwed,
            .seenArtifacts = std::move(queued.seen),
            .stages
            = patchStages(QStringLiteral("succeeded"), OrvexResearchStageStatus::succeeded, true),
        });
    }
    const OrvexResearchPendingFlags bothOwed {true, true};
    if (frame.type == u"run.cancel_requested") {
        // A run that has already ended must not go back to "canceling" because of a late request
        // event.
        return next.copyWith({.pending = bothOwed,
            .run = next.isTerminal()
                ? nullptr
                : runWith(next.run(), std::nullopt, OrvexResearchRunStatus::canceling,
                    QStringLiteral("canceling"))});
    }
    if (frame.type == u"run.recovery_started" || frame.type == u"run.finished")
        return next.copyWith({.pending = bothOwed});
    // "run.created" and "budget.updated": the snapshot tells what changed.
    return next.copyWith({.pending = OrvexResearchPendingFlags {true, next.pending().stages}});
}

} // namespace

OrvexResearchObservationState applyOrvexResearchFrame(const OrvexResearchObservationState &state,
    const OrvexResearchValidatedEventFrame &frame, qint64 streamEpoch)
{
    // Stale, foreign and repeated frames change nothing. With the cursor at 7, sequence 7 is
    // dropped here, 8 is applied and 9 counts as a gap.
    if (streamEpoch != state.epoch() || frame.runId != state.runId()
        || frame.revision != frame.sequence || frame.sequence <= state.cursor()
        || frame.generation < state.generation())
        return state;
    // A gap: events were missed, so read everything again.
    if (frame.sequence != state.cursor() + 1)
        return research::restartObservation(state);
    const OrvexResearchObservationState next = state.copyWith({.cursor = frame.sequence});
    // The frame is next in order but opens a newer generation, so its type is not applied to the
    // old stages; the restart gets the frame's sequence and generation and a run view that carries
    // that generation.
    if (frame.generation > state.generation()) {
        return research::restartObservation(
            next, frame.sequence, frame.generation, runWith(state.run(), frame.generation));
    }
    return applyEventType(next, frame);
}

OrvexResearchObservationState applyOrvexResearchControl(const OrvexResearchObservationState &state,
    const OrvexResearchControlMessage &message, qint64 streamEpoch)
{
    // Control messages have no sequence to compare, so epoch and run alone decide whether one
    // belongs to this state.
    if (streamEpoch != state.epoch() || message.runId != state.runId())
        return state;
    switch (message.kind) {
    case OrvexResearchEventControlKind::snapshotRequired:
        return research::restartObservation(state);
    case OrvexResearchEventControlKind::authRequired:
        return state.copyWith({.connection = OrvexResearchConnectionMode::signedOut});
    // Both leave the switch and are handled as a connection error.
    case OrvexResearchEventControlKind::streamUnavailable:
    case OrvexResearchEventControlKind::unknown:
        break;
    }
    return orvexResearchConnectionChanged(state, OrvexResearchConnectionChange::error);
}

} // namespace orvex
