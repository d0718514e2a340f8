/*
 * Runs the changes and lookups behind one flag's detail and announces each new state through
 * changed(). Changes funnel into run(), which marks the controller busy, sends the request through
 * re-authentication, reloads the list, copies the fresh record and then fetches the overrides
 * again. Override and user lookups run beside that, each tagged with a generation number so that a
 * late answer is dropped. Since the controller can be destroyed during any wait, coroutines check
 * a QPointer to themselves before touching members again.
 */
#include "app/admin/flags/admin_flag_detail_controller.h"

#include "app/admin/admin_reauth.h"
#include "app/admin/flags/admin_flags_controller.h"
#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/models/reading_rules.h"
#include "app/ui/confirmation_dialog.h"

#include "base/task_runner.h"

namespace orvex {

namespace {

// Both parameters are taken by value, so the callable and its captures live in this coroutine's
// frame until the request it started has finished.
QCoro::Task<boost::json::object> changeWith(
    QPointer<OrvexApi> api, std::function<QCoro::Task<boost::json::object>(OrvexApi &)> change)
{
    // The api can disappear between the click and this call, because re-authentication comes in
    // between; throwing turns that into an ordinary failed result.
    if (!api)
        throw ApiFailure(QStringLiteral("You are signed out."));
    QCoro::Task<boost::json::object> asking = change(*api);
    co_return co_await std::move(asking);
}

} // namespace

AdminFlagDetailController::AdminFlagDetailController(
    AdminFlagsController &list, AdminClientFlag flag, QObject *parent)
    : QObject(parent), _list(&list), _flag(std::move(flag))
{
}

// Walks from the list to its api to the signed-in user, and gives an empty string when any link,
// or the id itself, is absent.
QString AdminFlagDetailController::administratorId() const
{
    OrvexApi *api = _list ? _list->api() : nullptr;
    const auto user = api ? api->user() : nullptr;
    return user ? json::stringAt(*user, "id").value_or(QString()) : QString();
}

void AdminFlagDetailController::loadOverrides()
{
    // A flag that is not live has no overrides to fetch, so run() can call this after a retirement
    // without sending a request.
    if (!_flag.live())
        return;
    // Raising the counter makes earlier fetches stale: if fetch 1 is still waiting when fetch 2
    // starts, the counter is 2 and the answer to 1 is ignored.
    spawn(this, fetchOverrides(++_existingGeneration), ignoreFailure);
}

QCoro::Task<> AdminFlagDetailController::fetchOverrides(int generation)
{
    QPointer<AdminFlagDetailController> self(this);
    // This raw pointer only starts the request; nothing uses it after the wait, when it may no
    // longer be valid.
    OrvexApi *api = _list ? _list->api() : nullptr;
    if (!api)
        co_return;
    try {
        QCoro::Task<boost::json::object> asking
            = endpoints::adminClientFlagOverrides(*api, _flag.key);
        const boost::json::object answer = co_await std::move(asking);
        if (!self || generation != _existingGeneration)
            co_return;
        QList<AdminClientFlagOverride> entries;
        for (const json::Object &entry : admin::objectList(json::find(answer, "overrides")))
            entries.append(AdminClientFlagOverride::fromJson(entry));
        // A good answer replaces the whole list and clears an earlier failure, whereas a failure
        // leaves the last list in place beside its message.
        _existing = entries;
        _existingError.reset();
    } catch (...) {
        // The same test is needed here, or a failed request that was overtaken would put its error
        // over newer data.
        if (!self || generation != _existingGeneration)
            co_return;
        _existingError = adminClientFlagMessage(std::current_exception());
    }
    Q_EMIT changed();
}

void AdminFlagDetailController::search(const QString &query)
{
    // A repeated query starts nothing, so it neither flickers the results nor sends the request
    // twice.
    if (query == _query)
        return;
    // The counter rises for an empty query too, so clearing the search box also discards an answer
    // still on its way. Earlier results are removed only for an empty query; otherwise they stay
    // until the new answer replaces them.
    const int generation = ++_searchGeneration;
    _query = query;
    _searchError.reset();
    _searching = !query.isEmpty();
    if (query.isEmpty())
        _results.clear();
    Q_EMIT changed();
    if (!query.isEmpty())
        spawn(this, fetchUsers(generation, query), ignoreFailure);
}

// The query is taken by value because the coroutine outlives the reference that search() was
// given.
QCoro::Task<> AdminFlagDetailController::fetchUsers(int generation, QString query)
{
    QPointer<AdminFlagDetailController> self(this);
    OrvexApi *api = _list ? _list->api() : nullptr;
    if (!api)
        co_return;
    try {
        QCoro::Task<boost::json::object> asking = endpoints::adminUsersPage(*api, query, 10, 0);
        const boost::json::object answer = co_await std::move(asking);
        if (!self || generation != _searchGeneration)
            co_return;
        _results = AdminUsersPage::fromJson(answer).rows;
    } catch (...) {
        if (!self || generation != _searchGeneration)
            co_return;
        _searchError = adminFailureMessage(std::current_exception());
    }
    _searching = false;
    Q_EMIT changed();
}

void AdminFlagDetailController::save(
    QPointer<QWidget> context, QString description, QString owner, QString retireOn)
{
    // Trimming comes first so that the date check, the comparison with the stored flag and the
    // request all see the same text.
    description = description.trimmed();
    owner = owner.trimmed();
    retireOn = retireOn.trimmed();
    if (const std::optional<QString> problem = adminFlagDateProblem(retireOn)) {
        _error = problem;
        _notice.reset();
        Q_EMIT changed();
        return;
    }
    // The plan is worked out against the current record; no plan means nothing differs, and that
    // ends in a notice without a request.
    const std::optional<endpoints::ClientFlagUpdate> plan
        = adminFlagSavePlan(_flag, description, owner, retireOn);
    if (!plan) {
        _notice = QStringLiteral("Nothing to save.");
        _error.reset();
        Q_EMIT changed();
        return;
    }
    // The lambdas carry their own copy of the key, since they run later and _flag is replaced
    // after a successful change.
    const QString key = _flag.key;
    const endpoints::ClientFlagUpdate update = *plan;
    spawn(this,
        run(
            context,
            [key, update](
                OrvexApi &api) { return endpoints::adminUpdateClientFlag(api, key, update); },
            [key](const boost::json::object &) { return QStringLiteral("Saved %1.").arg(key); }),
        ignoreFailure);
}

// Not a coroutine itself: it builds an update with one field set and hands back the task of
// confirmedUpdate(). The dialog's words come from the flag as it is at this moment.
QCoro::Task<> AdminFlagDetailController::setDefault(QPointer<QWidget> context, bool on)
{
    endpoints::ClientFlagUpdate update;
    update.defaultEnabled = on;
    return confirmedUpdate(context, adminFlagDefaultDialog(_flag, on), update);
}

QCoro::Task<> AdminFlagDetailController::setStatus(QPointer<QWidget> context, QString status)
{
    endpoints::ClientFlagUpdate update;
    update.status = status;
    return confirmedUpdate(context, adminFlagStatusDialog(_flag, status), update);
}

QCoro::Task<> AdminFlagDetailController::confirmedUpdate(
    QPointer<QWidget> context, AdminFlagDialog words, endpoints::ClientFlagUpdate update)
{
    QPointer<AdminFlagDetailController> self(this);
    QCoro::Task<bool> asking
        = showAdminConfirm(context, words.title, words.message, words.confirmLabel);
    // The answer is awaited first and the controller checked second, as it may have been destroyed
    // while the dialog was open. Declining ends here without touching any state.
    if (!co_await std::move(asking) || !self)
        co_return;
    const QString key = _flag.key;
    QCoro::Task<> running = run(
        context,
        [key, update](OrvexApi &api) { return endpoints::adminUpdateClientFlag(api, key, update); },
        [words](const boost::json::object &) { return words.success; });
    co_await std::move(running);
}

// Follows the same ask-then-run path as confirmedUpdate(), but calls the retire endpoint instead
// of sending an update.
QCoro::Task<> AdminFlagDetailController::retire(QPointer<QWidget> context)
{
    const AdminFlagDialog words = adminFlagRetireDialog(_flag);
    QPointer<AdminFlagDetailController> self(this);
    QCoro::Task<bool> asking
        = showAdminConfirm(context, words.title, words.message, words.confirmLabel, true);
    if (!co_await std::move(asking) || !self)
        co_return;
    const QString key = _flag.key;
    QCoro::Task<> running = run(
        context, [key](OrvexApi &api) { return endpoints::adminRetireClientFlag(api, key); },
        [words](const boost::json::object &) { return words.success; });
    co_await std::move(running);
}

void AdminFlagDetailController::setOverride(
    QPointer<QWidget> context, QString userId, QString label, std::optional<bool> value)
{
    const QString key = _flag.key;
    if (!value) {
        const bool defaultOn = _flag.defaultEnabled;
        spawn(this,
            run(
                context,
                [key, userId](OrvexApi &api) {
                    return endpoints::adminClearClientFlagOverride(api, key, userId);
                },
                [label, defaultOn](const boost::json::object &answer) {
                    const json::Value *cleared = json::find(answer, "cleared");
                    // Only an explicit false counts as "there was no override"; a missing or
                    // non-boolean "cleared" is read as true.
                    const bool had = !(cleared && cleared->is_bool() && !cleared->get_bool());
                    return adminOverrideCleared(label, had, defaultOn);
                }),
            ignoreFailure);
        return;
    }
    const bool on = *value;
    spawn(this,
        run(
            context,
            [key, userId, on](OrvexApi &api) {
                return endpoints::adminSetClientFlagOverride(api, key, userId, on);
            },
            [key, label, on](const boost::json::object &) {
                // One arg() call with three values fills the text in a single pass, so a "%1"
                // inside a label is left as it is.
                return QStringLiteral("Turned %1 %2 for %3.")
                    .arg(key, on ? QStringLiteral("on") : QStringLiteral("off"), label);
            }),
        ignoreFailure);
}

QCoro::Task<> AdminFlagDetailController::run(
    QPointer<QWidget> context, Change change, Success success)
{
    OrvexApi *api = _list ? _list->api() : nullptr;
    // One change runs at a time: a second one started meanwhile returns silently, with no message
    // and no queueing.
    if (_busy || !api)
        co_return;
    QPointer<AdminFlagDetailController> self(this);
    // Busy is set and announced before the first wait, so listeners can disable their buttons
    // while the request runs.
    _busy = true;
    _notice.reset();
    _error.reset();
    Q_EMIT changed();
    const QPointer<OrvexApi> client(api);
    QCoro::Task<AdminActionResult<boost::json::object>> running
        = AdminReauth::runOutcome<boost::json::object>(AdminReauth::forApi(*api), context,
            [client, change] { return changeWith(client, change); });
    const AdminActionResult<boost::json::object> result = co_await std::move(running);
    if (!self)
        co_return;
    if (!result.succeeded()) {
        _busy = false;
        // An unsuccessful result may carry no error; the controller then just becomes idle again
        // without a message.
        if (result.error)
            _error = adminClientFlagMessage(result.error);
        Q_EMIT changed();
        co_return;
    }
    // Busy stays set during the reload, so no further change can start from the outdated record.
    if (_list) {
        QCoro::Task<> reloading = _list->reload();
        co_await std::move(reloading);
    }
    if (!self)
        co_return;
    if (_list) {
        // If the list has no selected flag after reloading, the previous record is kept.
        if (const std::optional<AdminClientFlag> fresh = _list->selectedFlag())
            _flag = *fresh;
    }
    _busy = false;
    _notice = success(*result.value);
    Q_EMIT changed();
    loadOverrides();
}

} // namespace orvex

#include "moc_admin_flag_detail_controller.cpp"
