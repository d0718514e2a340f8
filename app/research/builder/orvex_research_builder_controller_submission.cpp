// The builder's submission: starting a paid run, or a clone, once per idempotency key, and
// keeping the exact request while its outcome is unclear.
#include "app/research/builder/orvex_research_builder_controller.h"

#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_idempotency_key.h"
#include "app/research/orvex_research_wire_enum.h"
#include "base/task_outcome.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

// Decides what happens to the idempotency key: ambiguous keeps it for a retry, the other two drop
// it, and needsPreflight also runs a new preflight.
enum class SubmissionVerdict { ambiguous, refused, needsPreflight };

// The detail is filled only for the ambiguous verdict; for refused, send takes the text from the
// failure itself.
struct SubmissionFailure {
    SubmissionVerdict verdict;
    QString detail;
};

QString ambiguousText(const QString &detail)
{
    return QStringLiteral("Submission outcome was ambiguous (%1). Retry with the same idempotency "
                          "key to safely recover or replay the run.")
        .arg(detail);
}

// Accepts the typed error code, the raw code or reason, or a plain 409 or 422, so a response that
// carries only a status is still recognised.
bool asksForNewPreflight(const OrvexResearchApiException &error)
{
    const QString raw = error.rawPreflightReason().value_or(QString());
    const int status = error.statusCode().value_or(0);
    return error.errorCode() == OrvexResearchErrorCode::preflightRequired
        || error.errorCode() == OrvexResearchErrorCode::invalidConfiguration
        || error.code() == u"preflight_required" || raw == u"preflight_required"
        || raw == u"new_research_preflight_required" || status == 409 || status == 422;
}

// Sorts a failure by whether the run may have started. The unclear test comes first: a 409 with
// idempotency_in_progress is ambiguous, while a 409 without an idempotency code reaches
// asksForNewPreflight and needs a preflight.
SubmissionFailure classifySubmissionFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrvexResearchApiException &error) {
        const std::optional<int> status = error.statusCode();
        // No status means no answer was seen, and a 5xx does not tell whether the run was created.
        // A changed account is excluded, so it never offers a retry with the old key.
        const bool unclear = !error.isAccountChanged()
            && (!status || *status >= 500
                || error.errorCode() == OrvexResearchErrorCode::idempotencyConflict
                || error.code() == u"idempotency_in_progress");
        if (unclear)
            return {SubmissionVerdict::ambiguous, ambiguousText(error.message())};
        return {asksForNewPreflight(error) ? SubmissionVerdict::needsPreflight
                                           : SubmissionVerdict::refused,
            {}};
    } catch (...) {
        // An unknown exception says nothing about the server, so it is ambiguous as well.
        return {SubmissionVerdict::ambiguous, ambiguousText(failureText(failure))};
    }
}

} // namespace

// True while a request is in flight, or while its outcome is unclear and the key needed to repeat
// it is still there.
bool OrvexResearchBuilderController::hasUnresolvedSubmission() const
{
    return _submitState == OrvexResearchSubmitState::submitting
        || (_submitState == OrvexResearchSubmitState::ambiguous && _pendingIdempotencyKey);
}

// Gives up the retry, both in memory and in the keeper. Does nothing while a request is in flight,
// since its answer is still to come.
void OrvexResearchBuilderController::discardUnresolvedSubmission()
{
    if (_disposed || _submitState != OrvexResearchSubmitState::ambiguous)
        return;
    resetPendingSubmission();
    _submitError.reset();
    forgetKeptSubmission();
    notifySafely();
}

// Stores all that a later builder needs to repeat the request: key, request body, source run and
// the message to show. Does nothing without a keeper or a key.
void OrvexResearchBuilderController::keepSubmission()
{
    if (!_keeper || !_pendingIdempotencyKey)
        return;
    // Before the first answer there is no error text yet, so the kept message describes a builder
    // closed too early. Once the outcome is ambiguous, the actual error replaces it.
    const QString message = _submitState == OrvexResearchSubmitState::ambiguous && _submitError
        ? *_submitError
        : ambiguousText(QStringLiteral("the builder closed before the server answered"));
    _keeper->keep(_accountId,
        OrvexResearchKeptSubmission {*_pendingIdempotencyKey, _pendingCreateRequest,
            _pendingCloneRequest, _cloneDraft ? _cloneDraft->sourceRunId : QString(), message});
}

void OrvexResearchBuilderController::forgetKeptSubmission()
{
    if (_keeper)
        _keeper->forget(_accountId);
}

// Returns the created run, or nullopt in every other case, with the reason in _submitError where
// there is one to show. An ambiguous submission is repeated; otherwise a new key and request are
// made from the current form and preflight.
QCoro::Task<std::optional<OrvexResearchCreateResponse>> OrvexResearchBuilderController::submit()
{
    if (_disposed || _submitState == OrvexResearchSubmitState::submitting)
        co_return std::nullopt;
    // The repeat comes before the preflight checks, because it must send the stored request even
    // if the preflight has expired since. A key with no request cannot be repeated, so it is
    // dropped.
    if (_submitState == OrvexResearchSubmitState::ambiguous && _pendingIdempotencyKey) {
        if (_pendingCreateRequest || _pendingCloneRequest)
            co_return co_await send();
        resetPendingSubmission();
        forgetKeptSubmission();
        notifySafely();
        co_return std::nullopt;
    }
    // Tested ahead of canSubmit, so that the user reads why nothing was started.
    if (isPreflightExpired() || !isPreflightCurrent()) {
        invalidateConfirmationOnly();
        _submitError = QStringLiteral("Preflight revision expired or configuration changed. "
                                      "Please re-run preflight before starting.");
        notifySafely();
        co_return std::nullopt;
    }
    const std::optional<OrvexResearchRunConfig> config = localConfig();
    const QString revision
        = _preview ? _preview->preflightRevision.value_or(QString()).trimmed() : QString();
    if (!canSubmit() || !config || revision.isEmpty())
        co_return std::nullopt;
    // Exactly one of the two requests is set and the other is reset, because send picks the
    // endpoint by which one is present.
    _pendingIdempotencyKey = generateOrvexResearchBuilderIdempotencyKey();
    if (isCloneMode()) {
        _pendingCloneRequest = OrvexResearchCloneRequest {
            *config, revision, QString::fromLatin1(research::wireName(_cloneInputMode))};
        _pendingCreateRequest.reset();
    } else {
        _pendingCreateRequest = OrvexResearchCreateRequest {*config, revision};
        _pendingCloneRequest.reset();
    }
    co_return co_await send();
}

// Sends whatever is pending, for a first attempt and a retry alike. Needs _pendingIdempotencyKey
// and one of the requests to be set.
QCoro::Task<std::optional<OrvexResearchCreateResponse>> OrvexResearchBuilderController::send()
{
    _submitState = OrvexResearchSubmitState::submitting;
    _submitError.reset();
    // Written before the request leaves, so closing the dialog meanwhile loses nothing.
    keepSubmission();
    notifySafely();

    const QPointer<OrvexResearchBuilderController> self(this);
    const auto research = _research;
    const QString key = *_pendingIdempotencyKey;
    TaskOutcome<OrvexResearchCreateResponse> read;
    if (_pendingCloneRequest) {
        const QString sourceRunId = _cloneDraft ? _cloneDraft->sourceRunId : QString();
        read = co_await settle(research->cloneRun(sourceRunId, *_pendingCloneRequest, key));
    } else {
        read = co_await settle(research->createRun(*_pendingCreateRequest, key));
    }
    // Returning here leaves the kept submission in place, so the next builder can still retry it.
    if (!self || _disposed)
        co_return std::nullopt;

    // A success without a run id cannot be opened or followed, so it is handled as ambiguous and
    // the key stays.
    if (!read.failure && read.value->runId.trimmed().isEmpty()) {
        _submitState = OrvexResearchSubmitState::ambiguous;
        _submitError = QStringLiteral("Server response did not include an authoritative run_id. "
                                      "Retry with the preserved idempotency key.");
        keepSubmission();
        notifySafely();
        co_return std::nullopt;
    }
    if (!read.failure) {
        resetPendingSubmission();
        _submitState = OrvexResearchSubmitState::succeeded;
        forgetKeptSubmission();
        notifySafely();
        co_return read.value;
    }
    const SubmissionFailure failure = classifySubmissionFailure(read.failure);
    // Kept a second time so that the stored message is now the server's answer instead of the
    // early-close text.
    if (failure.verdict == SubmissionVerdict::ambiguous) {
        _submitState = OrvexResearchSubmitState::ambiguous;
        _submitError = failure.detail;
        keepSubmission();
        notifySafely();
        co_return std::nullopt;
    }
    // The server did not accept the request, so its key is dropped everywhere and the confirmation
    // must be given again.
    _submitState = OrvexResearchSubmitState::idle;
    resetPendingSubmission();
    forgetKeptSubmission();
    invalidateConfirmationOnly();
    if (failure.verdict == SubmissionVerdict::refused) {
        _submitError = failureMessage(read.failure, {});
        notifySafely();
        co_return std::nullopt;
    }
    // An expiry at the epoch lies in the past, so the rejected preview cannot pass as fresh while
    // the new preflight is on its way.
    _previewExpiresAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    _submitError = QStringLiteral("Preflight revision expired or was rejected by the server. "
                                  "Refreshing preflight for current configuration…");
    notifySafely();
    co_await checkReadiness(true);
    co_return std::nullopt;
}

} // namespace orvex
