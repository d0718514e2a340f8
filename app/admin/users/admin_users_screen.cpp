/*
 * Shows the user table and swaps in a single account's detail when a row is opened. Input from the
 * filter bar and the table goes straight to the controller, whose changed() signal brings
 * everything back through refresh(). That method picks the visible page of the stack from the
 * selected id, then pushes title, rows, error and paging into the list. The list is built once and
 * stays, while the detail is created on opening and deleted on closing.
 */
#include "app/admin/users/admin_users_screen.h"

#include "app/admin/admin_operations.h"
#include "app/admin/admin_scope.h"
#include "app/admin/admin_user_detail.h"
#include "app/admin/kit/admin_data_table.h"
#include "app/admin/kit/admin_filter_bar.h"
#include "app/admin/kit/admin_pill.h"
#include "app/admin/users/admin_user_detail_screen.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The expanding width lets the cell fill its column.
StyledText *oneLine(const QString &text, ColorGetter color = &ink)
{
    auto *cell = new StyledText(text, {13, 400}, color);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return cell;
}

} // namespace

AdminUsersScreen::AdminUsersScreen(OrvexApi &api, Clock &clock, QWidget *parent)
    : QWidget(parent), _api(api), _controller(new AdminUsersController(api, this))
{
    _stack = new QStackedLayout(this);
    // The list goes in first and so holds index 0, which refresh() relies on. buildList() also
    // sets _title and _table, so it has to run before the first refresh().
    _stack->addWidget(buildList(clock));
    // Both the failure hook and the signal are in place before load(), so no outcome of the first
    // request is missed.
    _controller->onLoadFailure
        = [this](std::exception_ptr failure) { AdminScope::reportFrom(this, failure); };
    connect(_controller, &AdminUsersController::changed, this, &AdminUsersScreen::refresh);
    _controller->load();
    // Needed because the first load() does not announce the loading state, which the controller
    // already has from the start.
    refresh();
}

QWidget *AdminUsersScreen::buildList(Clock &clock)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("admin-users"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    _title = new StyledText(QStringLiteral("Users"), {15, 600}, &ink);
    column->addWidget(_title);
    column->addSpacing(14);
    auto *filter = new AdminFilterBar(clock, QStringLiteral("Search email or name"));
    connect(filter, &AdminFilterBar::searchChanged, _controller, &AdminUsersController::search);
    column->addWidget(filter);
    column->addSpacing(14);

    // Cells look their row up in the controller's current list. The index must be below its size,
    // as QList::at requires, and the reference holds only until the rows are replaced.
    const auto row
        = [this](int index) -> const AdminUserRow & { return _controller->rows().at(index); };
    // A missing email shows a dash, while a missing name leaves the cell blank. The last column
    // builds a widget of pills instead of text.
    QList<AdminColumn> columns {
        {QStringLiteral("Email"), {3, std::nullopt, 300},
            [row](int i) { return oneLine(row(i).email.value_or(QStringLiteral("—"))); }},
        {QStringLiteral("Name"), {2, std::nullopt, 120},
            [row](int i) { return oneLine(row(i).displayName.value_or(QString())); }},
        {QStringLiteral("Joined"), {1, 100, std::nullopt},
            [row](int i) { return oneLine(adminUtcDate(row(i).createdAt)); }},
        {QStringLiteral("Last login"), {1, 150, std::nullopt},
            [row](int i) { return oneLine(adminUtcMinute(row(i).lastLoginAt)); }},
        {QStringLiteral("Flags"), {1, 170, std::nullopt},
            [this, row](int i) { return flagsCell(row(i)); }},
    };
    _table = new AdminDataTable(columns,
        {.rowHeight = 44,
            .emptyIcon = 0xE7FB,
            .emptyTitle = QStringLiteral("No users"),
            .emptyMessage = QStringLiteral("There are no users yet."),
            .rowsClickable = true,
            .pageable = true,
            .sizeChoosable = true});
    connect(_table, &AdminDataTable::retryRequested, _controller, &AdminUsersController::load);
    // The clicked index is turned into an id at once, since the same index may mean another user
    // after a reload.
    connect(_table, &AdminDataTable::rowClicked, this,
        [this](int index) { _controller->open(_controller->rows().at(index).id); });
    connect(_table, &AdminDataTable::pageRequested, _controller, &AdminUsersController::goToPage);
    connect(_table, &AdminDataTable::pageSizeChosen, _controller,
        &AdminUsersController::choosePageSize);
    column->addWidget(_table, 1);
    return list;
}

// The pills are independent, so one row can carry all three: an admin looking at their own
// disabled account would see "admin", "disabled" and "you". With none set the cell is an empty
// strip.
QWidget *AdminUsersScreen::flagsCell(const AdminUserRow &row) const
{
    auto *pills = new QWidget;
    auto *line = new QHBoxLayout(pills);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    if (row.isAdmin)
        line->addWidget(new AdminPill(QStringLiteral("admin"), &accent));
    if (row.disabledAt)
        line->addWidget(new AdminPill(QStringLiteral("disabled"), &negative));
    if (isSelfAccount(_api, row.id))
        line->addWidget(new AdminPill(QStringLiteral("you"), &muted));
    // Takes up the spare width so the pills stay together on the left.
    line->addStretch(1);
    pills->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return pills;
}

void AdminUsersScreen::refresh()
{
    const AdminUsersController &users = *_controller;
    if (users.selectedId()) {
        // refresh() runs on every changed(), so an existing detail is kept instead of being built
        // again, which would lose its state.
        if (!_detail) {
            // The close callback only tells the controller; the signal that follows brings control
            // back here to remove the detail.
            auto *detail = new AdminUserDetailScreen(
                _api, *users.selectedId(), [this] { _controller->closeDetail(); });
            _detail = detail;
            _stack->addWidget(detail);
        }
        _stack->setCurrentWidget(_detail);
        return;
    }
    // Closing starts in the detail's own callback, so the widget may still be running code further
    // up the call stack. deleteLater() waits for the event loop, and the QPointer turns null once
    // the widget is gone.
    if (_detail) {
        _stack->removeWidget(_detail);
        _detail->deleteLater();
    }
    _stack->setCurrentIndex(0);
    // Until the first rows arrive the total is still its initial 0, so the title leaves the number
    // out. A reload with rows on screen keeps showing the last known count.
    const bool firstLoad = users.loading() && users.rows().isEmpty();
    _title->setText(firstLoad ? QStringLiteral("Users")
                              : QStringLiteral("Users (%1)").arg(adminCount(users.total())));
    std::optional<QString> error;
    if (users.error())
        error = failureText(users.error());
    // The whole table state is handed over in one go, so row count, error and paging come from the
    // same moment of the controller. The row count must match rows(), because the cell builders
    // index into that list.
    _table->setState({.rowCount = int(users.rows().size()),
        .loading = users.loading(),
        .error = error,
        .pagination
        = AdminPagination {users.page(), users.pageSize(), users.total(), {25, 50, 100}},
        .emptyMessage
        = users.query().isEmpty() ? QString() : QStringLiteral("No users match this search.")});
}

} // namespace orvex

#include "moc_admin_users_screen.cpp"
