/*
 * Holds the paging, search and selection state of the user list and fetches the matching page.
 * Each change of page, size or search updates the fields first and then calls load(), which reads
 * them when it asks. Every load takes a new generation number, so only the latest one may write
 * its result. Views learn of new state through changed() and read it back through the accessors.
 */
#include "app/admin/users/admin_users_controller.h"

#include "app/core/endpoints/admin_endpoints.h"

#include "base/task_runner.h"

namespace orvex {

AdminUsersController::AdminUsersController(OrvexApi &api, QObject *parent)
    : QObject(parent), _api(&api)
{
}

void AdminUsersController::load()
{
    const int generation = ++_generation;
    // A controller starts out as loading, so the first load emits nothing here and a view must
    // draw its initial state itself.
    if (!_loading || _error) {
        _loading = true;
        _error = nullptr;
        Q_EMIT changed();
    }
    spawn(this, loadPage(generation), ignoreFailure);
}

QCoro::Task<> AdminUsersController::loadPage(int generation)
{
    QPointer<AdminUsersController> self(this);
    try {
        // Pages count from 1 while the request takes an offset: page 3 at 25 rows starts at (3 -
        // 1) * 25 = 50.
        QCoro::Task<boost::json::object> asking
            = endpoints::adminUsersPage(*_api, _query, _pageSize, (_page - 1) * _pageSize);
        const boost::json::object answer = co_await std::move(asking);
        // The controller may be gone or a newer load started during the wait. `self` is tested
        // first because reading _generation needs a living object.
        if (!self || generation != _generation)
            co_return;
        const AdminUsersPage page = AdminUsersPage::fromJson(answer);
        _rows = page.rows;
        _total = page.total;
        _loading = false;
        Q_EMIT changed();
    } catch (...) {
        if (!self || generation != _generation)
            co_return;
        // Rows and total keep their last good values after a failure.
        _error = std::current_exception();
        _loading = false;
        Q_EMIT changed();
        if (onLoadFailure)
            onLoadFailure(_error);
    }
}

void AdminUsersController::search(const QString &query)
{
    if (query == _query)
        return;
    _query = query;
    _page = 1;
    load();
}

void AdminUsersController::goToPage(qint64 page)
{
    _page = page;
    load();
}

void AdminUsersController::choosePageSize(qint64 size)
{
    _pageSize = size;
    // The old page number would point at other rows under the new size.
    _page = 1;
    load();
}

void AdminUsersController::open(const QString &userId)
{
    _selectedId = userId;
    Q_EMIT changed();
}

void AdminUsersController::closeDetail()
{
    _selectedId.reset();
    Q_EMIT changed();
    load();
}

} // namespace orvex

#include "moc_admin_users_controller.cpp"
