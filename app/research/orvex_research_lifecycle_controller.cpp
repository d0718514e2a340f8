/*
 * Runs one cancel, recover or export request at a time as a coroutine and publishes its outcome
 * through changed. Each action asks busyRefusal first, then takes a token from start, awaits the
 * API, turns the result or exception into an outcome and hands it to finish. The token ties a
 * result to the selection it was started for: reset raises the counter, so a late result no longer
 * matches and leaves the state alone. Recover also remembers its run, generation and key across
 * attempts, until a definite answer or a reset clears them.
 */
#include "app/research/orvex_research_lifecycle_controller.h"

#include "app/core/api_failure.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_idempotency_key.h"
#include "app/shared/memo_file_saver.h"

#include <algorithm>
#include <initializer_list>

namespace orvex {

namespace {

using Kind = OrvexResearchActionKind;
using State = OrvexResearchActionState;

const QString kSignInAgain = QStringLiteral("Sign in again to manage this research.");

// The texts every action gives for these statuses; the account-changed error is a 401 too.
std::optional<QString> sharedRefusalText(std::optional<int> status)
{
    // A failure without a status counts as 0 and so gets no shared text.
    switch (status.value_or(0)) {
    case 401:
        return kSignInAgain;
    case 403:
        return QStringLiteral("Your account cannot perform this action on this research.");
    case 429:
        return QStringLiteral("Too many requests. Try again shortly.");
    default:
        return std::nullopt;
    }
}

// The action's own statuses win over the shared texts, and those win over the general one. For an
// export, 404 gives ownText, 403 the shared account text and 500 otherText.
OrvexResearchActionOutcome refusal(Kind kind, const OrvexResearchApiException &failure,
    std::initializer_list<int> ownStatuses, const QString &ownText, const QString &otherText)
{
    const std::optional<int> status = failure.statusCode();
    QString message = otherText;
    if (status && std::find(ownStatuses.begin(), ownStatuses.end(), *status) != ownStatuses.end())
        message = ownText;
    else if (const auto shared = sharedRefusalText(status))
        message = *shared;
    return {kind, State::failed, message};
}

const OrvexResearchActionOutcome kRecoverAmbiguous {Kind::recover, State::ambiguous,
    QStringLiteral("The recovery request may not have reached the server. Trying again sends "
                   "the same request, so it cannot start twice.")};

// Without a status there is no answer to judge by, and a 5xx does not prove that nothing was done.
// So 503 gives true and 409 gives false.
bool mayHaveReachedServer(const OrvexResearchApiException &failure)
{
    return !failure.statusCode() || *failure.statusCode() >= 500;
}

// The arguments are taken by value because the coroutine frame must own them while the panel is
// open. The saver is static for the same reason: it has to outlive the suspension.
QCoro::Task<std::optional<QString>> saveWithPanel(
    QString suggestedName, QString markdown, MemoFileSaver::CanWrite canWrite)
{
    static const MemoFileSaver saver;
    co_return co_await saver.save(
        std::move(suggestedName), std::move(markdown), std::move(canWrite));
}

} // namespace

// The API object is kept as a plain pointer and not owned, so it must outlive the controller's use
// of it.
OrvexResearchLifecycleController::OrvexResearchLifecycleController(
    OrvexResearchApi &api, RefreshRun refreshRun, QObject *parent)
    : QObject(parent),
      _api(&api),
      _refreshRun(std::move(refreshRun)),
      _saveMarkdown(&saveWithPanel),
      _newIdempotencyKey(&generateOrvexResearchBuilderIdempotencyKey)
{
}

void OrvexResearchLifecycleController::notify()
{
    if (!_disposed)
        emit changed();
}

// The busy outcome goes to the caller only and is not stored, so a refused second action does not
// alter what the running one shows.
std::optional<OrvexResearchActionOutcome> OrvexResearchLifecycleController::busyRefusal(
    Kind kind) const
{
    if (!_busyAction)
        return std::nullopt;
    if (_outcome)
        return _outcome;
    return OrvexResearchActionOutcome {
        kind, State::busy, QStringLiteral("Another action is in progress.")};
}

// Call this after busyRefusal with no suspension between them, or two actions could both start.
// The busy mark is set before notify, so a slot that reacts by starting another action is already
// refused. The token is only read here; reset is what changes it.
int OrvexResearchLifecycleController::start(Kind kind)
{
    _busyAction = kind;
    _outcome.reset();
    notify();
    return _operationToken;
}

// For an outcome reached before an action was started: there is no token to check and no busy mark
// to clear.
OrvexResearchActionOutcome OrvexResearchLifecycleController::set(OrvexResearchActionOutcome outcome)
{
    if (_disposed)
        return outcome;
    _outcome = outcome;
    notify();
    return outcome;
}

// These three fields describe one request and must be set and cleared together.
void OrvexResearchLifecycleController::clearPendingRecover()
{
    _pendingRecoverRunId.reset();
    _pendingRecoverGeneration.reset();
    _pendingRecoverKey.reset();
}

void OrvexResearchLifecycleController::reset()
{
    // The request in flight is not aborted. If it started under token 0, the counter is now 1, so
    // its finish changes nothing even when a newer action is already running.
    ++_operationToken;
    _busyAction.reset();
    _outcome.reset();
    clearPendingRecover();
    notify();
}

void OrvexResearchLifecycleController::dispose()
{
    _disposed = true;
}

// Static and given a QPointer because the controller may be destroyed while an action waits; a
// member call would then touch a dead object.
QCoro::Task<OrvexResearchActionOutcome> OrvexResearchLifecycleController::finish(
    QPointer<OrvexResearchLifecycleController> self, int token, OrvexResearchActionOutcome outcome,
    bool refresh)
{
    // A stale result still goes back to its own caller, but it is neither stored nor followed by a
    // refresh.
    if (!self || !self->isCurrent(token))
        co_return outcome;
    // The busy mark is cleared before the refresh, so a slow refresh does not block the next
    // action.
    self->_busyAction.reset();
    self->_outcome = outcome;
    self->notify();
    if (refresh && self->_refreshRun) {
        // The copy keeps the callable alive in this frame, even if the controller goes away during
        // the await.
        const RefreshRun refreshRun = self->_refreshRun;
        try {
            co_await refreshRun();
        } catch (...) {
            // The action's outcome stands whether or not the run could be read again.
        }
    }
    co_return outcome;
}

QCoro::Task<OrvexResearchActionOutcome> OrvexResearchLifecycleController::cancel(
    OrvexResearchRunView run)
{
    if (auto refused = busyRefusal(Kind::cancel))
        co_return *refused;
    // Taken before the first await, because this may no longer be valid afterwards.
    QPointer<OrvexResearchLifecycleController> self(this);
    const int token = start(Kind::cancel);
    OrvexResearchActionOutcome outcome;
    try {
        const OrvexResearchLifecycleResult result = co_await _api->cancelRun(run.id);
        // Only canceled counts as done; any other status the server answers with gets the softer
        // text about a requested cancellation.
        outcome = result.status == OrvexResearchRunStatus::canceled
            ? OrvexResearchActionOutcome {Kind::cancel, State::succeeded,
                QStringLiteral("Research cancelled. Committed layers stay available.")}
            : OrvexResearchActionOutcome {Kind::cancel, State::succeeded,
                QStringLiteral("Cancellation requested. Work already in flight may still finish.")};
    } catch (const OrvexResearchApiException &failure) {
        outcome = refusal(Kind::cancel, failure, {409},
            QStringLiteral(
                "This research can no longer be cancelled; its current state is shown below."),
            QStringLiteral("Cancellation could not be requested."));
    } catch (...) {
        outcome = {Kind::cancel, State::failed,
            QStringLiteral(
                "Cancellation could not be requested. Check the run state before trying again.")};
    }
    // The handlers above only record an outcome, since a coroutine cannot await inside a catch
    // block. The refresh is asked for after failures too, so that a 409 is followed by the run's
    // current state.
    co_return co_await finish(self, token, outcome, true);
}

QCoro::Task<OrvexResearchActionOutcome> OrvexResearchLifecycleController::recover(
    OrvexResearchRunView run)
{
    if (auto refused = busyRefusal(Kind::recover))
        co_return *refused;
    const std::optional<qint64> generation = run.generation.value;
    // This leaves before start, so a remembered request from an earlier attempt stays as it was.
    if (!generation)
        co_return set({Kind::recover, State::failed,
            QStringLiteral("The run generation is unknown. Refresh the run before recovering.")});
    // A retry counts as the same request only for the same run and generation. If run A at
    // generation 3 ended ambiguously, trying A at 3 again sends the old key, while A at 4 gets a
    // new one.
    const bool repeats = _pendingRecoverKey && _pendingRecoverRunId == run.id
        && _pendingRecoverGeneration == generation;
    if (!repeats) {
        _pendingRecoverRunId = run.id;
        _pendingRecoverGeneration = generation;
        _pendingRecoverKey = _newIdempotencyKey();
    }
    // Copied before start, because a slot reached through changed, or a reset during the await,
    // can empty the remembered key.
    const QString key = *_pendingRecoverKey;
    QPointer<OrvexResearchLifecycleController> self(this);
    const int token = start(Kind::recover);
    OrvexResearchActionOutcome outcome;
    // Stays true for success and for certain refusals; it turns false only where the request may
    // have taken effect.
    bool definite = true;
    try {
        const OrvexResearchRecoverRequest request {*generation};
        co_await _api->recoverRun(run.id, request, key);
        outcome = {Kind::recover, State::succeeded,
            QStringLiteral("Recovery started from the saved layers.")};
    } catch (const OrvexResearchApiException &failure) {
        // A 409 is definite and gets the refusal text; a 502 or a missing status is ambiguous and
        // keeps the key for the retry.
        definite = !mayHaveReachedServer(failure);
        outcome = definite ? refusal(Kind::recover, failure, {409},
                      QStringLiteral("This run changed since it was shown. It has been refreshed; "
                                     "check its state before recovering again."),
                      QStringLiteral("Recovery could not be started."))
                           : kRecoverAmbiguous;
    } catch (const SessionExpired &) {
        // The backend refused the request for certain: a retry needs no repeat of this one.
        outcome = {Kind::recover, State::failed, kSignInAgain};
    } catch (const UpgradeRequired &failure) {
        outcome = {Kind::recover, State::failed, failure.message()};
    } catch (...) {
        // An unrecognised exception says nothing about whether the request arrived, so it is
        // treated as ambiguous.
        definite = false;
        outcome = kRecoverAmbiguous;
    }
    // The token check stops an old result from wiping the key of a recover begun after a reset.
    // This must come before finish, whose refresh can suspend long enough for a new recover to
    // store its own key.
    if (definite && self && self->isCurrent(token))
        self->clearPendingRecover();
    // An ambiguous result asks for no refresh: a newer generation in the view would make the next
    // attempt a different request with a new key.
    co_return co_await finish(self, token, outcome, definite);
}

QCoro::Task<std::optional<QString>> OrvexResearchLifecycleController::save(
    int token, OrvexResearchMarkdownExport exported, const OrvexResearchRunView &run)
{
    QPointer<OrvexResearchLifecycleController> self(this);
    // Captures the QPointer and token instead of this, so the saver can still ask just before
    // writing whether the export is wanted, even after the controller is gone.
    CanWrite canWrite = [self, token] { return self && self->isCurrent(token); };
    const QString fileName = orvexResearchExportFilename(run, exported.fileName);
    // A local copy, so replacing the saver or destroying the controller while it runs does not
    // destroy the callable in use.
    const SaveMarkdown saveMarkdown = _saveMarkdown;
    co_return co_await saveMarkdown(fileName, std::move(exported.markdown), std::move(canWrite));
}

QCoro::Task<OrvexResearchActionOutcome> OrvexResearchLifecycleController::exportMarkdown(
    OrvexResearchRunView run)
{
    if (auto refused = busyRefusal(Kind::exportMarkdown))
        co_return *refused;
    QPointer<OrvexResearchLifecycleController> self(this);
    const int token = start(Kind::exportMarkdown);
    OrvexResearchActionOutcome outcome;
    try {
        OrvexResearchMarkdownExport exported = co_await _api->exportMarkdown(run.id);
        // Checked again after the download because save is a member call and needs a live
        // controller. Leaving without finish is fine here: a stale action has no busy mark of its
        // own left to clear.
        if (!self || !self->isCurrent(token))
            co_return OrvexResearchActionOutcome {Kind::exportMarkdown, State::failed,
                QStringLiteral("Export was abandoned because the selection changed.")};
        // An answer that names no run is accepted; only a different id is refused.
        if (!exported.runId.isEmpty() && exported.runId != run.id) {
            outcome = {Kind::exportMarkdown, State::failed,
                QStringLiteral("The export returned belongs to another run and was not saved.")};
        } else {
            // No path means nothing was written, which ends as idle and not as a failure.
            const std::optional<QString> path = co_await save(token, std::move(exported), run);
            outcome = path ? OrvexResearchActionOutcome {Kind::exportMarkdown, State::succeeded,
                          QStringLiteral("Saved to ") + *path}
                           : OrvexResearchActionOutcome {Kind::exportMarkdown, State::idle,
                               QStringLiteral("Export cancelled. Nothing was saved.")};
        }
    } catch (const OrvexResearchApiException &failure) {
        outcome = refusal(Kind::exportMarkdown, failure, {404, 409},
            QStringLiteral("An export is not available for this run yet."),
            QStringLiteral("The export could not be downloaded."));
    } catch (...) {
        outcome = {Kind::exportMarkdown, State::failed,
            QStringLiteral("The file could not be saved. Choose another location and try again.")};
    }
    co_return co_await finish(self, token, outcome, false);
}

} // namespace orvex

#include "moc_orvex_research_lifecycle_controller.cpp"
