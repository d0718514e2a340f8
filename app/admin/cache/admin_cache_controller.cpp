/*
 * Runs the clean-ups of the shared cache and of the in-memory cache, each behind a question and a
 * re-confirmation. The public methods prepare the words and the selection; the four shared cache
 * clean-ups go through start() into runExpiry(), the in-memory one into runMemClear(). Both
 * coroutines call confirmed(), which marks the controller as acting, and drop that mark once the
 * outcome is in. Results reach the user as a notice, and a successful shared clean-up also reloads
 * the summary.
 */
#include "app/admin/cache/admin_cache_controller.h"

#include "app/admin/admin_reauth.h"
#include "app/admin/ops/admin_ops_view.h"
#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"

#include "base/task_runner.h"

namespace orvex {

namespace {

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

// The base class is built before _api is bound, so this loader must not be called until
// construction is finished.
AdminCacheController::AdminCacheController(OrvexApi &api, QObject *parent)
    : AdminOpsLoad<AdminCacheSummary>(
        [this] { return endpoints::adminCacheSummary(_api); }, {}, parent),
      _api(api)
{
}

// Text and error flag are both set before the signal, so a listener never sees a new text with the
// old flag.
void AdminCacheController::say(const QString &text, bool error)
{
    _notice = text;
    _noticeError = error;
    Q_EMIT changed();
}

void AdminCacheController::dismissNotice()
{
    // The error flag keeps its old value; it has meaning only while there is a notice.
    _notice.reset();
    Q_EMIT changed();
}

void AdminCacheController::start(Expiry expiry, QPointer<QWidget> context)
{
    // Stops a new question while an action runs. _acting is set only after the administrator
    // agrees, so two questions can still be open at once; confirmed() settles that case.
    if (!_acting)
        spawn(this, runExpiry(std::move(expiry), std::move(context)), ignoreFailure);
}

void AdminCacheController::expireType(const AdminCacheStat &stat, QPointer<QWidget> context)
{
    // Copied because the success text is built long after this call, when the caller's row may be
    // gone. The question shows the count from the loaded summary, the success text the number the
    // server reports as deleted.
    const QString type = stat.cacheType;
    start({QStringLiteral("Expire cache type"),
              QStringLiteral("Expire every ") + quoted(type) + QStringLiteral(" entry (")
                  + adminCount(stat.count)
                  + QStringLiteral(" rows)? Readers will rebuild them on demand."),
              QStringLiteral("Expire"), QStringLiteral("type"), type,
              [type](qint64 deleted) {
                  return QStringLiteral("Expired ") + adminCount(deleted)
                      + QStringLiteral(" rows of ") + type + u'.';
              }},
        std::move(context));
}

void AdminCacheController::expirePrefix(const QString &typed, QPointer<QWidget> context)
{
    // Checked before the input, so that an empty field cannot put up an error notice while another
    // action is running.
    if (_acting)
        return;
    // " news " becomes "news", and blanks alone become empty. Every key starts with the empty
    // prefix, so it is refused before any question is asked.
    const QString prefix = typed.trimmed();
    if (prefix.isEmpty())
        return say(QStringLiteral("Enter a value first."), true);
    start({QStringLiteral("Expire cache by prefix"),
              QStringLiteral("Expire every shared cache entry whose key starts with ")
                  + quoted(prefix) + u'?',
              QStringLiteral("Expire"), QStringLiteral("prefix"), prefix,
              [prefix](qint64 deleted) {
                  return QStringLiteral("Expired ") + adminCount(deleted)
                      + QStringLiteral(" rows with prefix ") + quoted(prefix) + u'.';
              }},
        std::move(context));
}

void AdminCacheController::deleteExpired(QPointer<QWidget> context)
{
    // The mode alone selects the rows here, as it does in deleteAll(), so there is no type or
    // prefix to pass on.
    start({QStringLiteral("Delete expired rows"),
              QStringLiteral("Delete every shared cache row that has already expired?"),
              QStringLiteral("Delete"), QStringLiteral("expired"), QString(),
              [](qint64 deleted) {
                  return QStringLiteral("Deleted ") + adminCount(deleted)
                      + QStringLiteral(" expired rows.");
              }},
        std::move(context));
}

void AdminCacheController::deleteAll(QPointer<QWidget> context)
{
    start({QStringLiteral("Delete ALL shared cache"),
              QStringLiteral("Delete every row of the shared cache? Every reader goes "
                             "cold until the cache rebuilds, which is slow and costs "
                             "data calls. This cannot be undone."),
              QStringLiteral("Delete all"), QStringLiteral("all"), QString(),
              [](qint64 deleted) {
                  return QStringLiteral("Deleted ") + adminCount(deleted)
                      + QStringLiteral(" rows. The cache is empty.");
              }},
        std::move(context));
}

void AdminCacheController::clearMemory(const QString &typed, QPointer<QWidget> context)
{
    // Repeats the guards of start() and expirePrefix() because this path skips start(): it calls
    // another endpoint and gets another kind of result.
    if (_acting)
        return;
    const QString prefix = typed.trimmed();
    if (prefix.isEmpty())
        return say(QStringLiteral("Enter a prefix first."), true);
    spawn(this, runMemClear(prefix, std::move(context)), ignoreFailure);
}

// The parameters are taken by value because they must survive in the coroutine while the dialog is
// open; references could dangle. When this returns true the caller owns the running action and has
// to clear _acting on its way out.
QCoro::Task<bool> AdminCacheController::confirmed(
    QPointer<QWidget> context, QString title, QString message, QString button)
{
    QPointer<AdminCacheController> self(this);
    // With no widget left to ask over, the answer counts as no and nothing runs.
    if (!context)
        co_return false;
    QCoro::Task<bool> asking = showAdminConfirm(context, title, message, button, true);
    const bool yes = co_await std::move(asking);
    // If two questions were open, the first one confirmed wins; the other ends here without a
    // notice.
    if (!yes || !self || _acting)
        co_return false;
    // Set before the signal, so listeners already see the action as running and the old notice as
    // gone. No suspension lies between the check above and this line, so no other action can slip
    // in.
    _acting = true;
    _notice.reset();
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> AdminCacheController::runExpiry(Expiry expiry, QPointer<QWidget> context)
{
    QPointer<AdminCacheController> self(this);
    QCoro::Task<bool> asking = confirmed(context, expiry.title, expiry.message, expiry.button);
    // The controller can be destroyed while the question is open, so it is checked before _api is
    // read.
    if (!co_await std::move(asking) || !self)
        co_return;
    OrvexApi *api = &_api;
    const QString mode = expiry.mode;
    const QString value = expiry.value;
    // The title doubles as the start of the sentence, as in "Expire cache type needs a fresh
    // confirmation. Confirm to continue."
    const QString reauthMessage
        = (expiry.mode == u"all" ? QStringLiteral("Delete ALL shared cache") : expiry.title)
        + QStringLiteral(" needs a fresh confirmation. Confirm to continue.");
    // The action captures the API pointer and copies of the strings, not the controller, so it
    // does not depend on the controller still existing. The API object itself must outlive the
    // action.
    QCoro::Task<AdminActionResult<AdminCacheResult>> running
        = AdminReauth::runOutcome<AdminCacheResult>(
            AdminReauth::forApi(_api), context,
            [api, mode, value] { return endpoints::adminExpireCache(*api, mode, value); },
            reauthMessage);
    const AdminActionResult<AdminCacheResult> outcome = co_await std::move(running);
    if (!self)
        co_return;
    // Cleared before any notice goes out, since the signal sent by say() is also what tells
    // listeners that the action is over.
    _acting = false;
    // Cancelled and failed outcomes leave first; only after both are ruled out is the value read,
    // because it is dereferenced without a check.
    if (outcome.cancelled) {
        say(QStringLiteral("Cancelled. Nothing was deleted."), true);
        co_return;
    }
    if (outcome.error) {
        say(adminCacheFailureMessage(outcome.error), true);
        co_return;
    }
    say(expiry.success(outcome.value->deleted), false);
    // The rows by type are out of date after a clean-up. The cancelled and failed paths return
    // earlier and keep the loaded summary.
    reload(true);
}

QCoro::Task<> AdminCacheController::runMemClear(QString prefix, QPointer<QWidget> context)
{
    QPointer<AdminCacheController> self(this);
    QCoro::Task<bool> asking = confirmed(context, QStringLiteral("Clear in-memory cache"),
        QStringLiteral("Clear in-memory cache entries starting with ") + quoted(prefix)
            + QStringLiteral("? Only the API process that answers is cleared."),
        QStringLiteral("Clear"));
    if (!co_await std::move(asking) || !self)
        co_return;
    OrvexApi *api = &_api;
    QCoro::Task<AdminActionResult<AdminMemClearResult>> running
        = AdminReauth::runOutcome<AdminMemClearResult>(
            AdminReauth::forApi(_api), context,
            [api, prefix] { return endpoints::adminClearMemCache(*api, prefix); },
            QStringLiteral("Clearing the in-memory cache needs a fresh confirmation."));
    const AdminActionResult<AdminMemClearResult> outcome = co_await std::move(running);
    if (!self)
        co_return;
    // Same order as in runExpiry(): the mark goes first, then the outcome is sorted into
    // cancelled, failed and done.
    _acting = false;
    if (outcome.cancelled) {
        say(QStringLiteral("Cancelled. Nothing was cleared."), true);
        co_return;
    }
    // Must stand before the general error case, or a missing endpoint would show as an ordinary
    // failure. confirmed() has already cleared the notice, so the signal alone is enough here.
    if (outcome.error && isAdminNotFound(outcome.error)) {
        // This server has no in-memory clear; the card goes for the life of the page.
        _memClearAvailable = false;
        Q_EMIT changed();
        co_return;
    }
    if (outcome.error) {
        say(adminCacheFailureMessage(outcome.error), true);
        co_return;
    }
    // The notice comes from the server's whole result rather than from a row count, and no reload
    // follows because the summary covers the shared cache.
    say(adminMemClearNotice(*outcome.value), false);
}

} // namespace orvex

#include "moc_admin_cache_controller.cpp"
