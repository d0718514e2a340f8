/*
 * Holds the state behind the client flag list, the open flag and the new-flag form, and announces
 * changes through one signal, after which views read the getters again. Loading and creating are
 * coroutines, so after a wait they touch members only once a QPointer shows that the controller
 * still exists. Overlapping loads are settled by a counter that lets the newest one win. A
 * successful create ends in back(), which leaves the form and reloads the list.
 */
#include "app/admin/flags/admin_flags_controller.h"

#include "app/admin/admin_reauth.h"
#include "app/admin/flags/admin_flags_view.h"
#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/models/reading_rules.h"

#include "base/task_runner.h"

namespace orvex {

namespace {

QList<AdminClientFlag> flagsOf(const boost::json::object &answer)
{
    QList<AdminClientFlag> flags;
    // An entry without a string key is skipped rather than failing the whole load.
    for (const json::Object &entry : admin::objectList(json::find(answer, "flags"))) {
        const json::Value *key = json::find(entry, "key");
        if (key && key->is_string())
            flags.append(AdminClientFlag::fromJson(entry));
    }
    return flags;
}

// Parameters are taken by value so that they live in the coroutine's frame while it waits. The API
// is checked here again because it may have gone between the click and this call.
QCoro::Task<boost::json::object> registerFlag(QPointer<OrvexApi> api, AdminFlagDraft draft)
{
    if (!api)
        throw ApiFailure(QStringLiteral("You are signed out."));
    const std::optional<QString> retireOn
        = draft.retireOn.isEmpty() ? std::nullopt : std::optional(draft.retireOn);
    QCoro::Task<boost::json::object> asking = endpoints::adminCreateClientFlag(
        *api, draft.key, draft.defaultEnabled, draft.description, draft.owner, retireOn);
    co_return co_await std::move(asking);
}

} // namespace

AdminFlagsController::AdminFlagsController(OrvexApi &api, QObject *parent)
    : QObject(parent), _api(&api)
{
}

std::optional<AdminClientFlag> AdminFlagsController::selectedFlag() const
{
    if (!_selectedKey)
        return std::nullopt;
    // A reload can drop the selected flag. The key then stays set but nothing matches it, so the
    // result is none.
    for (const AdminClientFlag &flag : _flags) {
        if (flag.key == *_selectedKey)
            return flag;
    }
    return std::nullopt;
}

void AdminFlagsController::load()
{
    spawn(this, reload(), ignoreFailure);
}

QCoro::Task<> AdminFlagsController::reload()
{
    // If load 4 starts while load 3 is waiting, load 3 finds the counter at 4 on its return and
    // leaves the state alone.
    const int generation = ++_generation;
    // The very first load finds _loading already true and no error, so it signals only when it
    // finishes.
    if (!_loading || _error) {
        _loading = true;
        _error = nullptr;
        Q_EMIT changed();
    }
    QPointer<AdminFlagsController> self(this);
    std::exception_ptr failure;
    try {
        if (!_api)
            throw ApiFailure(QStringLiteral("You are signed out."));
        QCoro::Task<boost::json::object> asking = endpoints::adminClientFlags(*_api);
        const boost::json::object answer = co_await std::move(asking);
        // The pointer is tested first, because reading _generation needs a living controller.
        if (!self || generation != _generation)
            co_return;
        _flags = flagsOf(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    // Repeated because an exception jumps past the check inside the try block.
    if (!self || generation != _generation)
        co_return;
    // After a failure _flags still holds the list from before.
    _loading = false;
    _error = failure;
    Q_EMIT changed();
    if (failure && onLoadFailure)
        onLoadFailure(failure);
}

void AdminFlagsController::select(const QString &key)
{
    _selectedKey = key;
    Q_EMIT changed();
}

void AdminFlagsController::startCreating()
{
    _creating = true;
    _createError.reset();
    Q_EMIT changed();
}

void AdminFlagsController::back()
{
    _selectedKey.reset();
    _creating = false;
    Q_EMIT changed();
    load();
}

QCoro::Task<> AdminFlagsController::create(QPointer<QWidget> context, AdminFlagDraft draft)
{
    if (_createBusy || !_api)
        co_return;
    // Trimming comes first because the checks match the whole text, so one trailing space would
    // refuse a good key.
    draft.key = draft.key.trimmed();
    draft.retireOn = draft.retireOn.trimmed();
    draft.description = draft.description.trimmed();
    draft.owner = draft.owner.trimmed();
    std::optional<QString> problem = adminFlagKeyProblem(draft.key);
    if (!problem)
        problem = adminFlagDateProblem(draft.retireOn);
    if (problem) {
        _createError = problem;
        Q_EMIT changed();
        co_return;
    }
    QPointer<AdminFlagsController> self(this);
    _createBusy = true;
    _createError.reset();
    Q_EMIT changed();
    const QPointer<OrvexApi> api = _api;
    QCoro::Task<AdminActionResult<boost::json::object>> running
        = AdminReauth::runOutcome<boost::json::object>(
            AdminReauth::forApi(*_api), context, [api, draft] { return registerFlag(api, draft); });
    const AdminActionResult<boost::json::object> result = co_await std::move(running);
    if (!self)
        co_return;
    // Cleared before either signal below, so that the form's refresh() finds its controls
    // unlocked. A result with neither success nor error just unlocks the form, as the old error
    // was reset above.
    _createBusy = false;
    if (result.error)
        _createError = adminClientFlagMessage(result.error);
    if (result.succeeded())
        back();
    else
        Q_EMIT changed();
}

} // namespace orvex

#include "moc_admin_flags_controller.cpp"
