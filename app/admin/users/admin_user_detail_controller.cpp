/*
 * Loads one account and runs the changes an admin makes to it, publishing each step through
 * changed(). A load is tagged with a generation so that a late answer cannot replace a newer one.
 * perform() and setLlm() share the _busy flag, which lets one change run at a time, and both send
 * their request through AdminReauth. Each coroutine watches the controller through a QPointer,
 * because it may be destroyed during an await.
 */
#include "app/admin/users/admin_user_detail_controller.h"

#include "app/admin/admin_reauth.h"
#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"

#include "base/task_runner.h"

namespace orvex {

namespace {

// Parameters are taken by value so that they live in the coroutine's own frame across the await. A
// toggle has its own endpoint; any other kind sets the disabled state, to true only for disable.
QCoro::Task<boost::json::object> userChange(
    QPointer<OrvexApi> api, QString userId, AdminUserActionKind kind)
{
    if (!api)
        throw ApiFailure(QStringLiteral("You are signed out."));
    QCoro::Task<boost::json::object> asking = kind == AdminUserActionKind::toggleAdmin
        ? endpoints::adminToggleUserAdmin(*api, userId)
        : endpoints::adminSetUserDisabled(*api, userId, kind == AdminUserActionKind::disable);
    co_return co_await std::move(asking);
}

QCoro::Task<boost::json::object> llmChange(QPointer<OrvexApi> api, QString userId, bool enabled)
{
    if (!api)
        throw ApiFailure(QStringLiteral("You are signed out."));
    QCoro::Task<boost::json::object> asking
        = endpoints::adminSetUserLlmEnabled(*api, userId, enabled);
    co_return co_await std::move(asking);
}

} // namespace

AdminUserDetailController::AdminUserDetailController(OrvexApi &api, QString userId, QObject *parent)
    : QObject(parent), _api(&api), _userId(std::move(userId))
{
}

// False until the detail has loaded, since the comparison uses the id from the answer.
bool AdminUserDetailController::isSelf() const
{
    return _api && _detail && isSelfAccount(*_api, _detail->id);
}

// Clears an earlier failure at once but keeps _detail, so a view can go on showing the old data
// during a reload.
void AdminUserDetailController::load()
{
    const int generation = ++_generation;
    if (_error || _notFound) {
        _error = nullptr;
        _notFound = false;
        Q_EMIT changed();
    }
    spawn(this, loadDetail(generation), ignoreFailure);
}

QCoro::Task<> AdminUserDetailController::loadDetail(int generation)
{
    QPointer<AdminUserDetailController> self(this);
    try {
        QCoro::Task<boost::json::object> asking = endpoints::adminUserDetail(*_api, _userId);
        const boost::json::object answer = co_await std::move(asking);
        // If load() ran twice, the first answer carries 1 while _generation is 2, and it is
        // dropped. self is tested first because _generation belongs to the object that may be
        // gone.
        if (!self || generation != _generation)
            co_return;
        _detail = AdminUserDetail::fromJson(answer);
    } catch (...) {
        if (!self || generation != _generation)
            co_return;
        // A user that is gone is this view's matter only, never the console's denial.
        _notFound = isAdminNotFound(std::current_exception());
        _error = _notFound ? nullptr : std::current_exception();
    }
    Q_EMIT changed();
}

QCoro::Task<> AdminUserDetailController::perform(QPointer<QWidget> context, AdminUserAction action)
{
    QPointer<AdminUserDetailController> self(this);
    QCoro::Task<bool> asking
        = showAdminConfirm(context, action.title, action.message, action.confirmLabel, true);
    const bool confirmed = co_await std::move(asking);
    // Checked after the dialog, since another change may have begun or the session ended while it
    // was open.
    if (!confirmed || !self || !_api || _busy)
        co_return;
    _busy = true;
    _actionError.reset();
    _notice.reset();
    Q_EMIT changed();
    // Copies let the request lambda work without touching this controller.
    const QPointer<OrvexApi> api = _api;
    const QString userId = _userId;
    const AdminUserActionKind kind = action.kind;
    QCoro::Task<AdminActionResult<boost::json::object>> running
        = AdminReauth::runOutcome<boost::json::object>(AdminReauth::forApi(*_api), context,
            [api, userId, kind] { return userChange(api, userId, kind); });
    const AdminActionResult<boost::json::object> result = co_await std::move(running);
    if (!self)
        co_return;
    _busy = false;
    // A cancelled confirmation leaves both the error and the notice empty.
    if (result.error)
        _actionError = adminUserActionMessage(result.error);
    else if (!result.cancelled)
        _notice = action.notice;
    Q_EMIT changed();
    if (result.succeeded())
        load();
}

// Unlike perform(), this opens no dialog of its own and does not reload: on success it updates the
// held detail. The last changed() is emitted on failure and cancel too, so a view can put its
// switch back to the stored value.
QCoro::Task<> AdminUserDetailController::setLlm(QPointer<QWidget> context, bool enabled)
{
    if (!_detail || _busy || !_api)
        co_return;
    QPointer<AdminUserDetailController> self(this);
    _busy = true;
    _llmError.reset();
    _notice.reset();
    Q_EMIT changed();
    const QPointer<OrvexApi> api = _api;
    const QString userId = _userId;
    QCoro::Task<AdminActionResult<boost::json::object>> running
        = AdminReauth::runOutcome<boost::json::object>(AdminReauth::forApi(*_api), context,
            [api, userId, enabled] { return llmChange(api, userId, enabled); });
    const AdminActionResult<boost::json::object> result = co_await std::move(running);
    if (!self)
        co_return;
    _busy = false;
    if (result.error)
        _llmError = adminUserActionMessage(result.error);
    else if (!result.cancelled && _detail)
        _detail = _detail->withLlm(enabled);
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_admin_user_detail_controller.cpp"
