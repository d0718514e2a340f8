/*
 * Follows one job by asking for its status, keeping the answer and setting a one-shot timer for
 * the next question. refresh() starts fetch(), fetch() ends in schedule(), and the timer calls
 * refresh() again until the job settles or is gone. retry() runs beside this loop and rejoins it
 * through refresh(). Every coroutine here may outlive the tracker while it waits, so each checks a
 * QPointer to it before touching members again.
 */
#include "app/admin/blog/blog_job_tracker.h"

#include "app/admin/admin_reauth.h"
#include "app/admin/blog/blog_admin_view.h"
#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/core/market_polling.h"
#include "app/ui/confirmation_dialog.h"

#include "base/task_runner.h"

namespace orvex {

namespace {

// The session ended, or the server does not know the job: asking again cannot help.
bool stopsForGood(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SessionExpired &) {
        return true;
    } catch (const ApiFailure &apiFailure) {
        // Both spellings count, and the match is exact. Any other failure, such as a lost
        // connection, returns false so that polling goes on.
        return apiFailure.message() == QLatin1String("not_found")
            || apiFailure.message() == QLatin1String("Not found");
    } catch (...) {
        return false;
    }
}

} // namespace

BlogJobTracker::BlogJobTracker(OrvexApi &api, Clock &clock, qint64 jobId, QObject *parent)
    : QObject(parent), _api(&api), _clock(clock), _jobId(jobId)
{
    // May be replaced after construction, but not with an empty function: schedule() calls it
    // without a check.
    timersAllowed = &pollingTimersAllowed;
}

void BlogJobTracker::refresh()
{
    // Dropping the timer and raising the generation leaves one live poll. If fetch 1 is still
    // waiting when fetch 2 starts, its late result sees 1 against 2 and is discarded without
    // scheduling anything.
    _timer.reset();
    spawn(this, fetch(++_generation), ignoreFailure);
}

QCoro::Task<> BlogJobTracker::fetch(int generation)
{
    QPointer<BlogJobTracker> self(this);
    if (!_api)
        co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<BlogJobStatus> asking = endpoints::blogJobStatus(*_api, _jobId);
        const BlogJobStatus answer = co_await std::move(asking);
        if (!self || generation != _generation)
            co_return;
        // Signals only when something visible changed, so the card is not rebuilt every 4 s. An
        // empty status differs from any answer, so the first one is always announced.
        if (answer != _status || _pollError) {
            _status = answer;
            _pollError.reset();
            Q_EMIT changed();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self || generation != _generation)
            co_return;
        const QString text = blogAdminFailureMessage(failure);
        // Never reset: after such a failure even a refresh() that succeeds sets no further timer.
        _gone = _gone || stopsForGood(failure);
        // The same error again causes no redraw, yet onFailure below still hears of it each time.
        // The last known status is kept beside the error.
        if (_pollError != text) {
            _pollError = text;
            Q_EMIT changed();
        }
        if (onFailure)
            onFailure(failure);
    }
    schedule();
}

void BlogJobTracker::schedule()
{
    _timer.reset();
    if (_gone || !timersAllowed() || (_status && _status->isSettled()))
        return;
    _timer = _clock.singleShot(kPollInterval, this, [this] { refresh(); });
}

QCoro::Task<> BlogJobTracker::retry(QPointer<QWidget> context)
{
    if (!_status || !_status->isFailed() || _retrying)
        co_return;
    QPointer<BlogJobTracker> self(this);
    QCoro::Task<bool> asking = showConfirmationDialog(context, QStringLiteral("Retry this job?"),
        QStringLiteral("Retry %1 job #%2? The worker will pick it up within 30 seconds.")
            .arg(blogJobKindLabel(_status->kind()).toLower())
            .arg(_jobId),
        QStringLiteral("Retry"), {.icon = 0xE5D5});
    const bool confirmed = co_await std::move(asking);
    // Checked again because the dialog takes time: the tracker or the API may be gone, or a second
    // open question may have been confirmed first.
    if (!confirmed || !self || _retrying || !_api)
        co_return;
    _retrying = true;
    _retryError.reset();
    Q_EMIT changed();
    try {
        // Captures the guarded API pointer and the job id instead of the tracker, so the action
        // stays valid if the tracker is destroyed while it waits.
        std::function<QCoro::Task<>()> action = [api = _api, jobId = _jobId] {
            if (!api)
                throw SessionExpired();
            return endpoints::retryBlogJob(*api, jobId);
        };
        QCoro::Task<bool> asked
            = AdminReauth::runConfirmed(AdminReauth::forApi(*_api), context, action);
        co_await std::move(asked);
    } catch (...) {
        if (!self)
            co_return;
        _retryError = blogAdminFailureMessage(std::current_exception());
        if (onFailure)
            onFailure(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared before the signal so that the redrawn button is enabled again. The refresh then
    // fetches the real status and restarts polling, which had stopped if the failed job counted as
    // settled.
    _retrying = false;
    Q_EMIT changed();
    refresh();
}

} // namespace orvex

#include "moc_blog_job_tracker.cpp"
