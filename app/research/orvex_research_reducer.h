#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_observation_state.h"

#include <QList>
#include <QStringList>

#include <utility>

// The reducer of a followed run: pure functions that take the current state and one input and
// return the next state. They never throw and never do I/O; what must be read next they record
// as pending flags and a fetch queue, which the controller takes with takeOrvexResearchWork.
//
// Epochs: the controller notes the state's epoch when it opens a stream or starts a read and
// hands it back with the result; a result of another epoch leaves the state as it is.
namespace orvex {

struct OrvexResearchValidatedEventFrame;
struct OrvexResearchControlMessage;

// A new observation of `run`: its committed artifacts are queued, except those in
// `heldArtifactIds`.
ORVEX_APP_EXPORT OrvexResearchObservationState initialOrvexResearchObservation(
    const OrvexResearchRunView &run, const QList<OrvexResearchStageView> &stages,
    const QStringList &heldArtifactIds);

// An event frame that passed validateOrvexResearchStreamEventFrame. A gap in the sequence, or a
// newer generation, restarts the observation instead (epoch + 1, snapshot and stages owed).
ORVEX_APP_EXPORT OrvexResearchObservationState applyOrvexResearchFrame(
    const OrvexResearchObservationState &state, const OrvexResearchValidatedEventFrame &frame,
    qint64 streamEpoch);

// snapshot_required restarts, auth_required signs out, anything else counts as a stream error.
ORVEX_APP_EXPORT OrvexResearchObservationState applyOrvexResearchControl(
    const OrvexResearchObservationState &state, const OrvexResearchControlMessage &message,
    qint64 streamEpoch);

// A run snapshot read at `fetchEpoch`.
ORVEX_APP_EXPORT OrvexResearchObservationState applyOrvexResearchSnapshot(
    const OrvexResearchObservationState &state, const OrvexResearchRunView &run, qint64 fetchEpoch);

// A stage list read at `fetchEpoch` while the cursor was `fetchCursor`; discarded and owed
// again when frames arrived meanwhile.
ORVEX_APP_EXPORT OrvexResearchObservationState applyOrvexResearchStages(
    const OrvexResearchObservationState &state, const QList<OrvexResearchStageView> &stages,
    qint64 fetchCursor, qint64 fetchEpoch);

// Everything owed, and the state that owes nothing; the same state when nothing is owed.
ORVEX_APP_EXPORT std::pair<OrvexResearchObservationState, OrvexResearchPendingWork>
takeOrvexResearchWork(const OrvexResearchObservationState &state);

// Owes again what a failed read took: artifacts not already queued, and the given flags.
ORVEX_APP_EXPORT OrvexResearchObservationState requeueOrvexResearchWork(
    const OrvexResearchObservationState &state,
    const QList<OrvexResearchQueuedArtifact> &artifacts = {}, bool snapshot = false,
    bool stages = false);

// `open` makes the connection live and clears the failures; the third `error` in a row turns
// to polling.
ORVEX_APP_EXPORT OrvexResearchObservationState orvexResearchConnectionChanged(
    const OrvexResearchObservationState &state, OrvexResearchConnectionChange change);

} // namespace orvex
