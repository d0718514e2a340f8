/*
 * Runs the blog page's actions as coroutines, one at a time: ask in a dialog, mark the page busy,
 * call the server through the re-authentication helper, then set the notice and emit changed().
 * The four job starts differ in wording, request text and endpoint, and share enqueue();
 * unpublish() takes the same path without a key or a job. The controller can be destroyed while a
 * coroutine is suspended, so a QPointer to it is tested after a wait before its members are used.
 */
#include "app/admin/blog/blog_admin_controller.h"

#include "app/admin/admin_reauth.h"
#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/ui/confirmation_dialog.h"

namespace orvex {

namespace {

// Whether the server answered at all (a refusal is an answer; a time-out is not).
bool serverAnswered(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        return apiFailure.status().has_value();
    } catch (...) {
        return false;
    }
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

BlogAdminController::BlogAdminController(OrvexApi &api, BlogAdminJobList &jobs, QObject *parent)
    : QObject(parent), _api(&api), _jobs(&jobs)
{
}

QCoro::Task<> BlogAdminController::checkAccess()
{
    QPointer<BlogAdminController> self(this);
    if (!_api)
        co_return;
    try {
        QCoro::Task<> probing = endpoints::probeBlogAdminAccess(*_api);
        co_await std::move(probing);
    } catch (...) {
        // A failed probe goes only to the callback; the notice and the busy flag stay as they are.
        if (self && onFailure)
            onFailure(std::current_exception());
    }
}

QCoro::Task<> BlogAdminController::generateDaily(QPointer<QWidget> context, bool skipDigest)
{
    // The flag is part of the request text, so "daily|1" and "daily|0" have separate keys and
    // changing the checkbox counts as a new request.
    return enqueue(context, blogStartWords(BlogStart::daily, {}, skipDigest),
        QStringLiteral("daily|") + flag(skipDigest), [skipDigest](OrvexApi &api, QString key) {
            return endpoints::generateBlogArticle(api, skipDigest, key);
        });
}

QCoro::Task<> BlogAdminController::generateCustom(
    QPointer<QWidget> context, BlogCustomRequest request)
{
    // The fields are joined with a control character so that their borders count: prompt "ab" with
    // no tickers and prompt "a" with tickers "b" give different texts, and so different keys. A
    // new field in BlogCustomRequest must be added here too, or two different requests would share
    // a key.
    const QString fingerprint = QStringList {QStringLiteral("custom"), request.prompt,
        request.tickers, request.titleHint, request.length, flag(request.generateImage),
        flag(request.generateAudio), flag(request.sendDigest), flag(request.previewOnly)}
                                    .join(QChar(0x1F));
    return enqueue(context, blogStartWords(BlogStart::custom, {}, false), fingerprint,
        [request](OrvexApi &api, QString key) {
            return endpoints::generateCustomBlogArticle(api, request.prompt, request.tickers,
                request.length, request.titleHint, request.generateImage, request.generateAudio,
                request.sendDigest, request.previewOnly, key);
        });
}

QCoro::Task<> BlogAdminController::regenerateImage(QPointer<QWidget> context, QString slug)
{
    return enqueue(context, blogStartWords(BlogStart::image, slug, false),
        QStringLiteral("image|") + slug, [slug](OrvexApi &api, QString key) {
            return endpoints::regenerateBlogImage(api, slug, key);
        });
}

QCoro::Task<> BlogAdminController::regenerateAudio(QPointer<QWidget> context, QString slug)
{
    return enqueue(context, blogStartWords(BlogStart::audio, slug, false),
        QStringLiteral("audio|") + slug, [slug](OrvexApi &api, QString key) {
            return endpoints::regenerateBlogAudio(api, slug, key);
        });
}

QCoro::Task<> BlogAdminController::enqueue(
    QPointer<QWidget> context, BlogStartWords words, QString request, Start start, char32_t icon)
{
    QPointer<BlogAdminController> self(this);
    QCoro::Task<bool> starting
        = confirmAndStart(context, words.title, words.message, words.confirmLabel, {.icon = icon});
    if (!co_await std::move(starting) || !self)
        co_return;
    // The key is taken only after the dialog is confirmed, so a cancelled start leaves nothing
    // pending.
    const QString key = _keys.keyFor(request);
    try {
        // A declined confirmation was the server's refusal: nothing started under the key.
        std::function<QCoro::Task<qint64>()> action = [api = _api, start, key] {
            // The API object may be gone by the time the action runs. The throw ends in the catch
            // block below, like a failed call.
            if (!api)
                throw SessionExpired();
            return start(*api, key);
        };
        QCoro::Task<std::optional<qint64>> starting
            = AdminReauth::runConfirmed<qint64>(AdminReauth::forApi(*_api), context, action);
        const std::optional<qint64> jobId = co_await std::move(starting);
        if (!self)
            co_return;
        _keys.answered(request);
        if (jobId) {
            if (_jobs)
                _jobs->prepend({words.jobTitle, *jobId});
            _notice = QStringLiteral("Queued %1 as job #%2.").arg(words.jobTitle).arg(*jobId);
            _noticeError = false;
        }
    } catch (...) {
        if (!self)
            co_return;
        // A refusal with a status drops the key, so the next press is a new start. After a
        // time-out the key stays, and pressing again with the same values sends it once more.
        if (serverAnswered(std::current_exception()))
            _keys.answered(request);
        failed(std::current_exception());
    }
    // Success, a declined re-authentication and a failure all meet here, so the page becomes
    // usable again in each case.
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> BlogAdminController::unpublish(QPointer<QWidget> context, QString slug)
{
    QPointer<BlogAdminController> self(this);
    const QString quoted = QLatin1Char('"') + slug + QLatin1Char('"');
    QCoro::Task<bool> starting = confirmAndStart(context, QStringLiteral("Unpublish article"),
        QStringLiteral("Unpublish %1? Visitors will see a 404.").arg(quoted),
        QStringLiteral("Unpublish"), {.isDestructive = true});
    if (!co_await std::move(starting) || !self)
        co_return;
    try {
        std::function<QCoro::Task<>()> action = [api = _api, slug] {
            if (!api)
                throw SessionExpired();
            return endpoints::unpublishBlogArticle(*api, slug);
        };
        QCoro::Task<bool> asked
            = AdminReauth::runConfirmed(AdminReauth::forApi(*_api), context, action);
        const bool unpublished = co_await std::move(asked);
        if (!self)
            co_return;
        // When the result is false no notice is set, and the earlier one was already cleared by
        // confirmAndStart().
        if (unpublished) {
            _notice = QStringLiteral("Unpublished %1.").arg(quoted);
            _noticeError = false;
        }
    } catch (...) {
        if (!self)
            co_return;
        failed(std::current_exception());
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<bool> BlogAdminController::confirmAndStart(QPointer<QWidget> context, QString title,
    QString message, QString confirmLabel, ConfirmationOptions options)
{
    // With an action running, the press ends here and no dialog opens.
    if (_busy)
        co_return false;
    QPointer<BlogAdminController> self(this);
    QCoro::Task<bool> asking
        = showConfirmationDialog(context, title, message, confirmLabel, options);
    const bool confirmed = co_await std::move(asking);
    // Another action may have started while the dialog was open.
    if (!confirmed || !self || !context || _busy || !_api)
        co_return false;
    // Nothing is awaited between the busy test above and this line, so if two dialogs are open,
    // the first one confirmed wins and the other returns false. A caller that gets true must clear
    // the flag itself when it ends.
    _busy = true;
    _notice.reset();
    Q_EMIT changed();
    co_return true;
}

void BlogAdminController::failed(std::exception_ptr failure)
{
    // Every failure is passed on unfiltered; the callback's owner decides which ones are a denial.
    if (onFailure)
        onFailure(failure);
    _notice = blogAdminFailureMessage(failure);
    _noticeError = true;
}

} // namespace orvex

#include "moc_blog_admin_controller.cpp"
