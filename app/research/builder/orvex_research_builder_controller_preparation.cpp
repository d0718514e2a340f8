// The builder's evidence preparation: an unpaid job bound to the configuration and plan it was
// asked for, polled until it ends, with a start request that is repeated exactly until the server
// confirms it.
#include "app/research/builder/orvex_research_builder_controller.h"

#include "app/core/api_failure.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_idempotency_key.h"
#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_validation.h"
#include "base/task_outcome.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QRegularExpression>

namespace orvex {

namespace {

QString planHashOf(const OrvexResearchPreflightPreview &preview)
{
    return research::textForm(research::at(preview.preparation, "plan_hash"));
}

// Uppercase digits, a shorter hash or an empty string fail the pattern, so a preview without a
// usable plan hash cannot open a new preparation.
bool isPlanHash(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

// A refusal the server gave for certain: the same request would be refused again.
bool isDefiniteRejection(std::exception_ptr failure)
{
    // Rethrowing is how the stored exception's type is recovered. A failure of another type counts
    // as unclear, which keeps the request for a retry.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &error) {
        const int status = error.status().value_or(0);
        const QString code = error.code().value_or(QString());
        // 404 or 422 is final, while 408 and 409 are not, since the first request may have been
        // received. A missing status becomes 0 and falls outside the range, so it is unclear too.
        // The two idempotency codes are excluded whatever 4xx status carries them.
        return status >= 400 && status <= 499 && status != 408 && status != 409
            && code != u"idempotency_in_progress" && code != u"idempotency_conflict";
    } catch (...) {
        return false;
    }
}

// Compares identity only. Status is left out on purpose, because it is what changes between two
// polls of one job.
bool sameJob(const OrvexResearchPreparationJob &a, const OrvexResearchPreparationJob &b)
{
    return a.id == b.id && a.symbol == b.symbol && a.configHash == b.configHash
        && a.planHash == b.planHash;
}

} // namespace

// Answers for two cases: repeating a request that was never confirmed, and starting a new one.
// Both need a preview and neither a busy preparation nor a submission in flight.
bool OrvexResearchBuilderController::canPrepareEvidence() const
{
    const bool idle
        = !_preparationBusy && _submitState != OrvexResearchSubmitState::submitting && _preview;
    // A repeat is allowed only while the form still has the configuration that was first sent.
    // Preflight expiry is not tested here, since prepareEvidence sets the expiry to the epoch
    // itself, and testing it would block every retry.
    if (_pendingPreparation) {
        const auto config = localConfig();
        return idle && config && configFingerprint(*config) == _preparationConfigFingerprint
            && !_preparationJob;
    }
    if (!idle)
        return false;
    // A new preparation needs a current, unexpired preflight that offers one, with its revision
    // and plan hash. A job that is still running blocks it; a terminal one may be replaced.
    return json::isTrue(_preview->preparation, "available") && isPlanHash(planHashOf(*_preview))
        && !_preview->preflightRevision.value_or(QString()).isEmpty() && isPreflightCurrent()
        && !isPreflightExpired() && (!_preparationJob || _preparationJob->isTerminal());
}

// Sends the start request and adopts the job it returns. The request lives in _pendingPreparation
// from before the first send until a bound answer or a definite rejection, so calling this again
// after a timeout repeats the same configuration, revision and key.
QCoro::Task<> OrvexResearchBuilderController::prepareEvidence()
{
    const int generation = _preparationGeneration;
    if (_disposed || !canPrepareEvidence())
        co_return;
    // Filled only when empty. A retry must not draw a new key here, or the server could not
    // recognise the repeat.
    if (!_pendingPreparation) {
        _pendingPreparation
            = PendingPreparation {*localConfig(), _preview->preflightRevision.value_or(QString()),
                generateOrvexResearchBuilderIdempotencyKey(), _preview->configHash,
                planHashOf(*_preview)};
    }
    // A local copy, because clearPreparation may empty _pendingPreparation while the call is
    // awaited.
    const PendingPreparation request = *_pendingPreparation;
    _preparationConfigFingerprint = configFingerprint(request.config);
    _preparationJob.reset();
    _preparationBusy = true;
    _preparationError.reset();
    _preparationPollCount = 0;
    invalidateConfirmationOnly();
    // A paid run may only be confirmed against a preflight taken after the preparation.
    _previewExpiresAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    notifySafely();

    // The controller can be destroyed during the await, so self is tested before any member is
    // touched. A changed generation means clearPreparation ran meanwhile and this answer belongs
    // to an abandoned preparation.
    const QPointer<OrvexResearchBuilderController> self(this);
    const auto research = _research;
    auto read = co_await settle(
        research->createPreparation(request.config, request.revision, request.key));
    if (!self || _disposed || generation != _preparationGeneration)
        co_return;
    if (!read.failure) {
        try {
            // Checked before the job is stored. A mismatch throws, is handled below as a failure,
            // and leaves _preparationJob empty.
            bindPreparation(*read.value);
            _preparationJob = *read.value;
            _pendingPreparation.reset();
        } catch (...) {
            read.failure = std::current_exception();
        }
    }
    // Only a definite rejection drops the pending request; any other failure keeps it, which lets
    // canPrepareEvidence offer the repeat.
    if (read.failure && isDefiniteRejection(read.failure)) {
        _pendingPreparation.reset();
        _preparationError = QStringLiteral("Evidence preparation was rejected. Check readiness "
                                           "again before retrying. No paid run was launched.");
    } else if (read.failure) {
        _preparationError = QStringLiteral("Evidence preparation was not confirmed. Retry to "
                                           "recover the same request. No paid run was launched.");
    }
    _preparationBusy = false;
    notifySafely();
    if (_preparationJob && _preparationJob->isTerminal())
        co_await handleTerminalPreparation();
    else
        schedulePreparationPoll();
}

// Checks that the answer belongs to the request that was sent: same symbol, configuration hash and
// plan hash, and a well-formed id. Needs _pendingPreparation to be set, so it must run before that
// is reset.
void OrvexResearchBuilderController::bindPreparation(const OrvexResearchPreparationJob &job) const
{
    if (job.symbol != _pendingPreparation->config.symbol
        || job.configHash != _pendingPreparation->configHash
        || job.planHash != _pendingPreparation->planHash)
        throw OrvexResearchApiException(QStringLiteral("Preparation binding mismatch"));
    validateOrvexResearchUuid(job.id, QStringLiteral("preparationId"));
}

bool OrvexResearchBuilderController::matchesCurrentJob(const OrvexResearchPreparationJob &job) const
{
    return _preparationJob && sameJob(*_preparationJob, job);
}

// Arms one single-shot timer for the next poll, replacing any earlier one. Each refresh arms the
// next, so polls do not overlap.
void OrvexResearchBuilderController::schedulePreparationPoll()
{
    _preparationTimer.reset();
    if (_disposed || !_pollingEnabled || !_preparationJob || _preparationJob->isTerminal())
        return;
    // The count restarts only in prepareEvidence. With a limit of 3, three timers are armed and
    // the fourth call returns; a refresh asked for by the user still works after that.
    if (_preparationPollCount++ >= kMaxPreparationPolls)
        return;
    _preparationTimer = _clock.singleShot(kPreparationPollInterval, this,
        [this] { spawn(this, refreshPreparation(), ignoreFailure); });
}

// Reads the job once, for the timer and for the user alike. A failed read keeps the last known job
// and polls on.
QCoro::Task<> OrvexResearchBuilderController::refreshPreparation()
{
    const int generation = _preparationGeneration;
    if (_disposed || !_preparationJob || _preparationBusy)
        co_return;
    _preparationBusy = true;
    notifySafely();
    const QPointer<OrvexResearchBuilderController> self(this);
    const auto research = _research;
    const auto read = co_await settle(research->getPreparation(_preparationJob->id));
    if (!self || _disposed || generation != _preparationGeneration)
        co_return;
    // An answer for a different job is treated like a failed read, so it cannot replace the job
    // being followed.
    if (!read.failure && matchesCurrentJob(*read.value)) {
        _preparationJob = *read.value;
        _preparationError.reset();
    } else {
        _preparationError
            = QStringLiteral("Evidence preparation status unavailable. Refresh to retry.");
    }
    _preparationBusy = false;
    notifySafely();
    if (_preparationJob->isTerminal())
        co_await handleTerminalPreparation();
    else
        schedulePreparationPoll();
}

// Asks the server to cancel and stops the timer meanwhile. An answer that is still not terminal,
// or a failure, leads back to polling, which then finds the real outcome.
QCoro::Task<> OrvexResearchBuilderController::cancelPreparation()
{
    const int generation = _preparationGeneration;
    if (_disposed || !_preparationJob || _preparationJob->isTerminal() || _preparationBusy)
        co_return;
    _preparationTimer.reset();
    _preparationBusy = true;
    notifySafely();
    const QPointer<OrvexResearchBuilderController> self(this);
    const auto research = _research;
    const auto read = co_await settle(research->cancelPreparation(_preparationJob->id));
    if (!self || _disposed || generation != _preparationGeneration)
        co_return;
    if (!read.failure && matchesCurrentJob(*read.value))
        _preparationJob = *read.value;
    else
        _preparationError = QStringLiteral("Cancellation was not confirmed. Refresh preparation "
                                           "status.");
    _preparationBusy = false;
    notifySafely();
    schedulePreparationPoll();
}

// Success leads to a new preflight, but only if the form still holds the configuration the
// evidence was prepared for. Any other ending just withdraws the confirmation.
QCoro::Task<> OrvexResearchBuilderController::handleTerminalPreparation()
{
    _preparationTimer.reset();
    const auto config = localConfig();
    if (_preparationJob->status == u"succeeded" && config
        && configFingerprint(*config) == _preparationConfigFingerprint) {
        // A fresh preflight that reflects the prepared evidence.
        co_await checkReadiness();
        co_return;
    }
    invalidateConfirmationOnly();
    notifySafely();
}

// Abandons the preparation locally without telling the server. Raising the generation makes
// awaiting calls return early, and since those no longer clear the busy flag, it is cleared here.
void OrvexResearchBuilderController::clearPreparation()
{
    ++_preparationGeneration;
    _preparationTimer.reset();
    _preparationJob.reset();
    _preparationError.reset();
    _preparationConfigFingerprint.reset();
    _pendingPreparation.reset();
    _preparationBusy = false;
}

} // namespace orvex
