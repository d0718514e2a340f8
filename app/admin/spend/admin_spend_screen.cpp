/*
 * Shows token usage as a paged table of users and, once a user is selected, that user's breakdown
 * by model and call type in its place. Both pages are built once into a stacked layout; the
 * controller holds the data, and refresh() copies its state into the widgets and picks the page.
 * Clicks travel the other way: rows, pager buttons, retry and the back button call the controller
 * and leave the switch of page to refresh(). The cell callbacks read the controller when they run,
 * so the row counts given to the tables have to match its data.
 */
#include "app/admin/spend/admin_spend_screen.h"

#include "app/admin/kit/admin_data_table.h"
#include "app/admin/ops/admin_ops_columns.h"
#include "app/admin/ops/admin_ops_view.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Right alignment makes the size of numbers easy to compare down a column.
constexpr Qt::Alignment kSpendRight = Qt::AlignRight | Qt::AlignVCenter;
// Shared by the empty states of both tables.
constexpr char32_t kSpendIcon = 0xE1AF;

} // namespace

AdminLlmSpendScreen::AdminLlmSpendScreen(OrvexApi &api, QWidget *parent)
    : QWidget(parent), _controller(new AdminSpendController(api, this))
{
    // Both pages have to exist before refresh() runs, since it writes to widgets of either one.
    // The attach() call needs _list, which buildList() assigns.
    _stack = new QStackedLayout(this);
    _stack->addWidget(buildList());
    _stack->addWidget(buildDetail());
    _refresh = _list->attach(_controller, [this] { refresh(); });
    refresh();
}

QWidget *AdminLlmSpendScreen::buildList()
{
    _list = new AdminOpsPage(
        QStringLiteral("LLM spend"), QStringLiteral("Tokens used per user, heaviest first."));
    // Looks the user up at call time instead of capturing the list, so a new page of data needs no
    // new columns. It dereferences data() directly: a row may be asked for only while the
    // controller holds data with more than i entries.
    const auto user
        = [this](int i) -> const AdminTokenUser & { return _controller->data()->at(i); };
    _users = new AdminDataTable(
        {
            {QStringLiteral("User"), adminAtLeast(280),
                [user](int i) { return adminCell(adminSpendUserName(user(i))); }},
            {QStringLiteral("Input"), adminFixedWidth(110),
                [user](int i) { return adminCell(adminCount(user(i).totalInputTokens)); },
                kSpendRight},
            {QStringLiteral("Output"), adminFixedWidth(110),
                [user](int i) { return adminCell(adminCount(user(i).totalOutputTokens)); },
                kSpendRight},
            {QStringLiteral("Total"), adminFixedWidth(120),
                [user](int i) { return adminCell(adminCount(user(i).totalTokens)); }, kSpendRight},
            {QStringLiteral("Calls"), adminFixedWidth(80),
                [user](int i) { return adminCell(adminCount(user(i).callCount)); }, kSpendRight},
            {QStringLiteral("Last call"), adminAtLeast(210),
                [user](int i) { return adminMonoCell(adminTime(user(i).lastCallAt)); }},
        },
        {.rowHeight = 44,
            .emptyIcon = kSpendIcon,
            .emptyTitle = QStringLiteral("No LLM usage yet"),
            .emptyMessage = QStringLiteral("Token usage appears here once users run LLM features."),
            .rowsClickable = true});
    _users->setObjectName(QStringLiteral("llm-users"));
    connect(
        _users, &AdminDataTable::retryRequested, _controller, &AdminSpendController::reloadLoudly);
    // The row index counts within the current page's data, just as in the cell callbacks.
    connect(_users, &AdminDataTable::rowClicked, this,
        [this](int i) { _controller->open(_controller->data()->at(i)); });

    _pager = new QWidget;
    auto *pager = new QHBoxLayout(_pager);
    pager->setContentsMargins(0, 8, 0, 0);
    _range = new StyledText(QString(), {12, 400}, &muted);
    _range->setObjectName(QStringLiteral("llm-range"));
    pager->addWidget(_range);
    pager->addStretch(1);
    _previous = new KitIconButton(0xE5CB, &ink);
    _previous->setObjectName(QStringLiteral("llm-prev"));
    _previous->setToolTip(QStringLiteral("Previous page"));
    _next = new KitIconButton(0xE5CC, &ink);
    _next->setObjectName(QStringLiteral("llm-next"));
    _next->setToolTip(QStringLiteral("Next page"));
    // Neither handler checks bounds; refresh() disables the button on a side where the controller
    // reports no page. From page 3, for example, they ask for pages 2 and 4.
    connect(_previous, &QAbstractButton::clicked, this,
        [this] { _controller->goToPage(_controller->page() - 1); });
    connect(_next, &QAbstractButton::clicked, this,
        [this] { _controller->goToPage(_controller->page() + 1); });
    pager->addWidget(_previous);
    pager->addWidget(_next);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch of 1 gives the table the spare height, so the pager keeps its own height below
    // it.
    column->addWidget(_users, 1);
    column->addWidget(_pager);
    _list->setBody(body);
    return _list;
}

QWidget *AdminLlmSpendScreen::buildDetail()
{
    // Title and subtitle stay empty until refresh() has a selected user to describe.
    _detail = new AdminOpsPage(QString(), QString());
    auto *back = new KitButton(KitButton::Kind::outlined, QStringLiteral("All users"));
    back->setObjectName(QStringLiteral("llm-back"));
    back->setGlyph(0xE5C4, 16);
    connect(back, &QAbstractButton::clicked, _controller, &AdminSpendController::back);
    _detail->addAction(back);
    // The same late lookup as in buildList(). While breakdown() is empty, refresh() reports 0
    // rows, so no index is valid then.
    const auto row
        = [this](int i) -> const AdminTokenBreakdown & { return _controller->breakdown()->at(i); };
    _breakdown = new AdminDataTable(
        {
            {QStringLiteral("Model"), adminAtLeast(200),
                [row](int i) { return adminMonoCell(row(i).model); }},
            {QStringLiteral("Call type"), adminAtLeast(160),
                [row](int i) { return adminCell(row(i).callType); }},
            {QStringLiteral("Input"), adminFixedWidth(110),
                [row](int i) { return adminCell(adminCount(row(i).inputTokens)); }, kSpendRight},
            {QStringLiteral("Output"), adminFixedWidth(110),
                [row](int i) { return adminCell(adminCount(row(i).outputTokens)); }, kSpendRight},
            {QStringLiteral("Total"), adminFixedWidth(120),
                [row](int i) { return adminCell(adminCount(row(i).totalTokens)); }, kSpendRight},
            {QStringLiteral("Calls"), adminFixedWidth(80),
                [row](int i) { return adminCell(adminCount(row(i).callCount)); }, kSpendRight},
        },
        {.rowHeight = 44,
            .emptyIcon = kSpendIcon,
            .emptyTitle = QStringLiteral("No usage"),
            .emptyMessage = QStringLiteral("This user has no recorded LLM calls.")});
    _breakdown->setObjectName(QStringLiteral("llm-breakdown"));
    // Retry repeats open() for the user still selected. The check keeps an empty selection from
    // being dereferenced.
    connect(_breakdown, &AdminDataTable::retryRequested, this, [this] {
        if (_controller->selected())
            _controller->open(*_controller->selected());
    });
    _detail->setBody(_breakdown);
    return _detail;
}

// Derives everything shown from the controller's present state, so it can run after a change of
// any kind. The selection alone decides which page is in front.
void AdminLlmSpendScreen::refresh()
{
    const AdminSpendController &spend = *_controller;
    if (const std::optional<AdminTokenUser> &user = spend.selected()) {
        _detail->setTitle(adminSpendUserName(*user));
        _detail->setSubtitle(adminCount(user->totalTokens) + QStringLiteral(" tokens over ")
            + adminCount(user->callCount) + QStringLiteral(" calls."));
        // A breakdown that has not arrived counts as 0 rows; the loading and error values passed
        // along tell that case from a user without calls.
        _breakdown->setState({.rowCount = spend.breakdown() ? int(spend.breakdown()->size()) : 0,
            .loading = spend.detailLoading(),
            .error = spend.detailError()});
        _stack->setCurrentWidget(_detail);
        // The list's widgets are left as they were while the detail is in front; they catch up on
        // the first refresh after the selection is cleared.
        return;
    }
    _stack->setCurrentWidget(_list);
    _refresh->setBusyState(spend.loading());
    _users->setState(
        {.rowCount = spend.rowCount(), .loading = spend.loading(), .error = spend.error()});
    // With an error there is no page to count or leave, so the whole pager goes.
    _pager->setVisible(!spend.error());
    _range->setText(adminSpendRangeText(spend.page(), spend.rowCount()));
    _previous->setEnabled(spend.hasPrevious());
    _next->setEnabled(spend.hasNext());
}

} // namespace orvex

#include "moc_admin_spend_screen.cpp"
