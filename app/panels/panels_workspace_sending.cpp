/*
 * Takes one queued panel job through to an emitted outcome. runJob fixes the command id and
 * expected revision, send transmits that attempt and repeats it after transport errors, transmit
 * builds the request, and land takes in an answer. A conflict leads to a fresh read and, for some
 * jobs, a second send under a new attempt. The controller can be destroyed during a wait, so
 * runJob and send watch it through a QPointer and test that before they use members again.
 */
#include "app/core/api_failure.h"
#include "app/core/orvex_api.h"
#include "app/panels/panels_api.h"
#include "app/panels/panels_workspace_controller.h"

namespace orvex {

// Reads the revision held at this moment, so it has to be called just before sending; a call after
// a refresh picks up the newer revision.
PanelCommandAttempt PanelsWorkspaceController::newAttempt() const
{
    return {newPanelCommandId(), _revision};
}

QCoro::Task<PanelCommandOutcome> PanelsWorkspaceController::runJob(
    JobRef queued, std::optional<FailedCommand> failed)
{
    QPointer<PanelsWorkspaceController> self(this);
    // Taken before the first wait, so that adopt learns under which selection the job began, not
    // the one current when the answer lands.
    const quint64 epoch = _selectionEpoch;
    JobRef job = queued;
    PanelCommandAttempt attempt;
    switch (queued->kind) {
    case PanelJobKind::retry:
        if (!failed) {
            PanelCommandOutcome outcome = outcomeOf(
                *queued, PanelOutcomeStatus::failed, QStringLiteral("There is nothing to retry."));
            emitOutcome(outcome);
            co_return outcome;
        }
        // The same command again: its id and its expected revision.
        job = failed->job;
        attempt = failed->attempt;
        break;
    // A target counts only while the workspace is at the revision it was recorded for. With a
    // target from revision 7 and _revision at 8, the undo is refused here without a request.
    case PanelJobKind::undo:
        if (!_undoTarget || _undoTarget->revision != _revision) {
            PanelCommandOutcome outcome = outcomeOf(*queued, PanelOutcomeStatus::failed,
                QStringLiteral("There is nothing to undo right now."));
            emitOutcome(outcome);
            co_return outcome;
        }
        // Stored in the job itself, so that a later retry of this job names the same command even
        // if _undoTarget has changed by then.
        job->undoCommandId = _undoTarget->commandId;
        attempt = newAttempt();
        break;
    case PanelJobKind::operations:
    case PanelJobKind::prompt:
        attempt = newAttempt();
        break;
    }

    QCoro::Task<Sent> sending = send(job, attempt);
    Sent sent = co_await std::move(sending);
    if (!self)
        co_return outcomeOf(*job, PanelOutcomeStatus::failed, kPanelsClosed);
    // From here on job decides, not queued: for a retry it is the failed job, with its own kind
    // and source.
    if (sent.conflict) {
        // The server holds a newer workspace: read it whole. The voice assistant does not wait
        // for the read, so that its turn goes on with what is held now.
        if (job->source == PanelClientSource::voice) {
            startForcedRefresh();
        } else {
            QCoro::Task<bool> refreshing = refresh(true);
            co_await std::move(refreshing);
            if (!self)
                co_return outcomeOf(*job, PanelOutcomeStatus::failed, kPanelsClosed);
        }
        // A whole value built on the stale view would overwrite what another device saved, so
        // only operations that name their targets are sent again, and only while those exist.
        if (job->kind == PanelJobKind::operations && !carriesWholePanelValue(job->operations)
            && panelTargetsExist(_state.get(), job->tabId, job->operations)) {
            // The first attempt carries the revision the server has just refused, so a new one is
            // needed. There is no third round: another conflict is reported below.
            QCoro::Task<Sent> resending = send(job, newAttempt());
            sent = co_await std::move(resending);
            if (!self)
                co_return outcomeOf(*job, PanelOutcomeStatus::failed, kPanelsClosed);
        }
        if (job->kind == PanelJobKind::undo)
            _undoTarget.reset();
    }
    if (sent.answer)
        co_return land(*job, sent.answer, epoch);

    PanelCommandOutcome outcome;
    if (sent.conflict) {
        _errorMessage = *sent.conflict;
        outcome = outcomeOf(*job, PanelOutcomeStatus::conflict, *sent.conflict);
    } else {
        const QString message = panelFailureMessage(
            sent.error, QStringLiteral("Panels could not complete that request."));
        _errorMessage = message;
        outcome = outcomeOf(*job, PanelOutcomeStatus::failed, message);
        if (sent.exhausted) {
            _failedCommand = FailedCommand {job, attempt};
            outcome.retryable = true;
            outcome.attemptedCommandId = attempt.commandId;
            outcome.transportFailure = panelsTransportFailure(sent.error);
        } else if (panelFailureStatus(sent.error) == 404) {
            startForcedRefresh();
        }
    }
    emitOutcome(outcome);
    co_return outcome;
}

// Repeats one attempt under the same id and expected revision. The result holds an answer, a
// conflict text or an error; exhausted marks an error that remains after every transmission failed
// in transport.
QCoro::Task<PanelsWorkspaceController::Sent> PanelsWorkspaceController::send(
    JobRef job, PanelCommandAttempt attempt)
{
    QPointer<PanelsWorkspaceController> self(this);
    std::exception_ptr last;
    for (int transmission = 0; transmission < kTransmissions; ++transmission) {
        if (transmission > 0 && self && _api) {
            QCoro::Task<> pausing = _api->clock().sleep(kResendDelay);
            co_await std::move(pausing);
        }
        // Asked again after the pause, since the controller may have been destroyed or disposed
        // meanwhile.
        if (!self || _disposed || !_api)
            co_return Sent {.error = std::make_exception_ptr(ApiFailure(kPanelsClosed))};
        try {
            QCoro::Task<PanelCommandResponse> transmitting = transmit(*job, attempt);
            auto answer
                = std::make_shared<const PanelCommandResponse>(co_await std::move(transmitting));
            if (answer->status == u"conflict")
                co_return Sent {.conflict = answer->message};
            co_return Sent {.answer = std::move(answer)};
        } catch (...) {
            // Only stored here, because co_await is not allowed inside a handler; the pause before
            // the next transmission is at the top of the loop.
            last = std::current_exception();
        }
        // A conflict can come as an answer with that status or as a failure with status 409. Both
        // become the same result, so runJob needs one path.
        if (panelFailureStatus(last) == 409)
            co_return Sent {.conflict = panelFailureMessage(last, QString())};
        if (!isPanelTransportError(last))
            co_return Sent {.error = last};
    }
    co_return Sent {.error = last, .exhausted = true};
}

// The job is a reference held across a wait, so the caller must keep it alive until the task ends,
// as send does with its own JobRef.
QCoro::Task<PanelCommandResponse> PanelsWorkspaceController::transmit(
    const PanelCommandJob &job, PanelCommandAttempt attempt)
{
    if (job.kind == PanelJobKind::undo) {
        PanelUndo undo {.targetCommandId = job.undoCommandId,
            .commandId = attempt.commandId,
            .clientSource
            = job.correlation ? std::optional(PanelClientSource::voice) : std::nullopt,
            .correlation = job.correlation,
            .expectedRevision = attempt.expectedRevision};
        QCoro::Task<PanelCommandResponse> undoing = _panelsApi.panelsUndo(std::move(undo));
        co_return co_await std::move(undoing);
    }
    PanelCommand command {.commandId = attempt.commandId,
        .expectedRevision = attempt.expectedRevision,
        .tabId = job.tabId,
        .clientSource = job.source,
        .prompt = job.prompt,
        .correlation = job.correlation};
    if (job.kind == PanelJobKind::operations) {
        command.operations = job.operations;
        command.workflow = job.workflow;
        command.origin = job.origin;
    }
    QCoro::Task<PanelCommandResponse> sending = _panelsApi.panelsCommand(std::move(command));
    co_return co_await std::move(sending);
}

PanelCommandOutcome PanelsWorkspaceController::land(
    const PanelCommandJob &job, std::shared_ptr<const PanelCommandResponse> answer, quint64 epoch)
{
    const Adoption adoption = adopt(answer->state, true, epoch);
    // Cleared before the check below, so that an undo which cannot itself be undone leaves no
    // target. After other jobs an old target may stay, but the revision check in runJob refuses it
    // once the workspace has moved on.
    if (job.kind == PanelJobKind::undo)
        _undoTarget.reset();
    // An undo that can itself be undone becomes the next target.
    if (answer->canUndo && adoption.accepted)
        _undoTarget = UndoTarget {answer->commandId, answer->state->revision()};
    for (const QString &id : answer->createdAskIds) {
        if (!_pendingAskIds.contains(id))
            _pendingAskIds << id;
    }
    pruneAskIds();
    _errorMessage.reset();
    PanelCommandOutcome outcome
        = outcomeOf(job, panelOutcomeStatusOf(answer->status), answer->message);
    outcome.response = std::move(answer);
    emitOutcome(outcome);
    return outcome;
}

} // namespace orvex
