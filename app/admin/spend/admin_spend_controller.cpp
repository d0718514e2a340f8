/*
 * Loads users by token use page by page, and one selected user's breakdown beside that list. The
 * list goes through the base's reload(), the breakdown through its own coroutine. open() and
 * back() both raise a generation number, which lets a late answer be recognised and dropped.
 */
#include "app/admin/spend/admin_spend_controller.h"

#include "app/admin/admin_reauth.h"
#include "app/core/endpoints/admin_endpoints.h"

#include "base/task_runner.h"

namespace orvex {

AdminSpendController::AdminSpendController(OrvexApi &api, QObject *parent)
    : AdminOpsLoad<QList<AdminTokenUser>>(
        [this] { return endpoints::adminTokenUsage(_api, (_page - 1) * kPageSize); }, {}, parent),
      _api(api)
{
}

void AdminSpendController::goToPage(qint64 page)
{
    if (page < 1 || page == _page)
        return;
    // The loader derives its offset from this: page 3 asks from 100.
    _page = page;
    reload();
}

void AdminSpendController::open(const AdminTokenUser &user)
{
    const int generation = ++_detailGeneration;
    _selected = user;
    _breakdown.reset();
    _detailError.reset();
    _detailLoading = true;
    Q_EMIT changed();
    spawn(this, loadBreakdown(user.userId, generation), ignoreFailure);
}

QCoro::Task<> AdminSpendController::loadBreakdown(QString userId, int generation)
{
    QPointer<AdminSpendController> self(this);
    std::optional<QList<AdminTokenBreakdown>> rows;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<AdminTokenBreakdown>> asking
            = endpoints::adminTokenUsageForUser(_api, userId);
        rows = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // If a second user is opened while the first is loading, the first answer carries the older
    // number and changes nothing. Failures pass the same check.
    if (!self || generation != _detailGeneration)
        co_return;
    _breakdown = std::move(rows);
    if (failure)
        _detailError = isAdminNotFound(failure) ? QStringLiteral("No usage found for this user.")
                                                : failureText(failure);
    _detailLoading = false;
    Q_EMIT changed();
}

void AdminSpendController::back()
{
    // Leaves the list and its page untouched.
    ++_detailGeneration;
    _selected.reset();
    _breakdown.reset();
    _detailError.reset();
    _detailLoading = false;
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_admin_spend_controller.cpp"
