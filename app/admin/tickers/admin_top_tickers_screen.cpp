/*
 * Shows the most viewed and the most favorited tickers as two tables, with inputs for the window
 * and the number of rows above them. The constructor builds the widgets once; apply() passes the
 * typed texts to the controller, which clamps them and reloads, and refresh() then brings titles,
 * row counts and the busy state in line with the controller. While there is an error, or the first
 * load is running, a separate state widget takes the place of both tables. The width of the page
 * decides whether the tables stand beside or below each other.
 */
#include "app/admin/tickers/admin_top_tickers_screen.h"

#include "app/admin/kit/admin_data_table.h"
#include "app/admin/ops/admin_ops_columns.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStackedLayout>

namespace orvex {

namespace {

constexpr Qt::Alignment kTickerRight = Qt::AlignRight | Qt::AlignVCenter;

// Gives both tables the same row height and empty icon; the key becomes the object name.
AdminDataTable *tickerTable(QList<AdminColumn> columns, const QString &key,
    const QString &emptyTitle, const QString &emptyMessage)
{
    auto *table = new AdminDataTable(std::move(columns),
        {.rowHeight = 44,
            .emptyIcon = 0xE8E5,
            .emptyTitle = emptyTitle,
            .emptyMessage = emptyMessage});
    table->setObjectName(key);
    return table;
}

} // namespace

AdminTopTickersScreen::AdminTopTickersScreen(OrvexApi &api, QWidget *parent)
    : AdminOpsPage(
        QStringLiteral("Top tickers"), QStringLiteral("What investors look at and keep."), parent),
      _controller(new AdminTopTickersController(api, this))
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Kept because refresh() later adds the state widget to this same column.
    _column = column;
    auto *inputs = new QWidget;
    auto *flow = new FlowLayout(inputs, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // The fields start from the controller's own defaults, 30 days and 50 rows, so they agree with
    // what a first load requests.
    flow->addWidget(numberInput(QStringLiteral("Window (days)"),
        QStringLiteral("top-tickers-window"), _controller->windowDays(), &_window));
    flow->addWidget(numberInput(QStringLiteral("Rows"), QStringLiteral("top-tickers-limit"),
        _controller->limit(), &_limit));
    auto *applyButton = new KitButton(KitButton::Kind::filled, QStringLiteral("Apply"));
    applyButton->setObjectName(QStringLiteral("top-tickers-apply"));
    connect(applyButton, &QAbstractButton::clicked, this, &AdminTopTickersScreen::apply);
    _apply = applyButton;
    flow->addWidget(applyButton);
    column->addWidget(inputs);

    // These lookups go through data() on each call, so they follow a reload without new columns.
    // They need loaded data, which holds as long as the tables ask only for rows that refresh()
    // has counted.
    const auto viewed
        = [this](int i) -> const AdminViewedTicker & { return _controller->data()->viewed.at(i); };
    const auto favorited = [this](int i) -> const AdminFavoritedTicker & {
        return _controller->data()->favorited.at(i);
    };
    // Ranks follow the order of the list and start at 1, so index 0 shows as 1.
    const auto rank = [](int i) { return adminCell(QString::number(i + 1), &muted); };
    _viewed = tickerTable(
        {
            {QStringLiteral("#"), adminFixedWidth(48), rank},
            {QStringLiteral("Symbol"), adminAtLeast(90),
                [viewed](int i) { return adminMonoCell(viewed(i).symbol); }},
            {QStringLiteral("Views"), adminFixedWidth(80),
                [viewed](int i) { return adminCell(adminCount(viewed(i).viewCount)); },
                kTickerRight},
            {QStringLiteral("Unique"), adminFixedWidth(80),
                [viewed](int i) { return adminCell(adminCount(viewed(i).uniqueViewers)); },
                kTickerRight},
            {QStringLiteral("Last view"), adminAtLeast(210),
                [viewed](int i) { return adminMonoCell(adminTime(viewed(i).lastView)); }},
        },
        QStringLiteral("top-tickers-viewed"), QStringLiteral("No views"),
        QStringLiteral("No views in this window."));
    _favorited = tickerTable(
        {
            {QStringLiteral("#"), adminFixedWidth(48), rank},
            {QStringLiteral("Symbol"), adminAtLeast(90),
                [favorited](int i) { return adminMonoCell(favorited(i).symbol); }},
            {QStringLiteral("Name"), adminAtLeast(180),
                [favorited](int i) { return adminCell(favorited(i).name.value_or(QString())); }},
            {QStringLiteral("Favorited by"), adminFixedWidth(110),
                [favorited](int i) { return adminCell(adminCount(favorited(i).favoriteCount)); },
                kTickerRight},
        },
        QStringLiteral("top-tickers-favorited"), QStringLiteral("No favorites"),
        QStringLiteral("No favorites yet."));
    _lists = new QWidget;
    _listsLayout = new QBoxLayout(QBoxLayout::TopToBottom, _lists);
    _listsLayout->setContentsMargins(0, 0, 0, 0);
    _listsLayout->setSpacing(16);
    // The title starts empty because refresh() writes it with the number of days, reaching it as
    // the panel's direct StyledText child. The favorited title is fixed, as that list does not
    // depend on the window.
    _viewedPanel = adminPanel(QString(), _viewed);
    _listsLayout->addWidget(_viewedPanel, 1);
    _listsLayout->addWidget(adminPanel(QStringLiteral("Top favorited (all time)"), _favorited), 1);
    column->addWidget(_lists, 1);
    setBody(body);

    // refresh() uses _refresh and the widgets built above, so this comes last.
    _refresh = attach(_controller, [this] { refresh(); });
    refresh();
}

// Builds a labelled field and hands the line edit back through field, because the returned box is
// only its container.
QWidget *AdminTopTickersScreen::numberInput(
    const QString &label, const QString &key, qint64 value, QLineEdit **field)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new StyledText(label, {12, 400}, &muted));
    auto *edit = new QLineEdit(QString::number(value));
    edit->setObjectName(key);
    edit->setFixedWidth(84);
    edit->setFont(textFont({13, 400}));
    edit->setStyleSheet(kitLineEditStyle(false));
    // Digits or nothing can be typed, so a sign or a decimal point never reaches apply(). An empty
    // field still counts as acceptable input, so Enter works there too; the upper limits are left
    // to the controller.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    connect(edit, &QLineEdit::returnPressed, this, &AdminTopTickersScreen::apply);
    row->addWidget(edit);
    *field = edit;
    return box;
}

// Writes the values in force back into the fields, so a clamped or rejected entry does not stay
// visible. Typing 999 days and 500 rows leaves 365 and 200. The controller stores both values
// before its reload, so there is no need to wait for the answer.
void AdminTopTickersScreen::apply()
{
    _controller->apply(_window->text(), _limit->text());
    _window->setText(QString::number(_controller->windowDays()));
    _limit->setText(QString::number(_controller->limit()));
}

// Reads the layout itself, so it reports the arrangement set by the last resize.
bool AdminTopTickersScreen::sideBySide() const
{
    return _listsLayout->direction() == QBoxLayout::LeftToRight;
}

void AdminTopTickersScreen::resizeEvent(QResizeEvent *event)
{
    AdminOpsPage::resizeEvent(event);
    // The page's 12 px padding on both sides surrounds the lists.
    const bool wide = width() - 24 >= kAdminTickersSideBySideWidth;
    // At a width of 1004 the lists have 1004 - 24 = 980 px and go side by side; at 1003 they have
    // 979 and are stacked.
    _listsLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _listsLayout->setSpacing(wide ? 12 : 16);
}

// Brings the page in line with the controller; it can run any number of times, since the state
// widget is removed and rebuilt on each run.
void AdminTopTickersScreen::refresh()
{
    const AdminTopTickersController &tickers = *_controller;
    _refresh->setBusyState(tickers.loading());
    _apply->setEnabled(!tickers.loading());
    // Uses the window the shown data covers, which can differ from the typed one while a reload is
    // under way.
    _viewedPanel->findChild<StyledText *>(QString(), Qt::FindDirectChildrenOnly)
        ->setText(QStringLiteral("Top viewed (last %1 days)").arg(tickers.shownWindowDays()));
    const std::optional<AdminTopTickers> &data = tickers.data();
    _viewed->setState(
        {.rowCount = data ? int(data->viewed.size()) : 0, .loading = tickers.loading()});
    _favorited->setState(
        {.rowCount = data ? int(data->favorited.size()) : 0, .loading = tickers.loading()});
    // The failure panel or the first load's spinner stand in for both lists.
    delete _state;
    // A reload with data already present does not enter here: the old lists stay visible and are
    // marked as loading. An error does enter, even when older data is still held.
    if (tickers.error() || (!data && tickers.loading())) {
        _state = adminLoadedBody(tickers.error(), false, [this] { _controller->reload(); },
            QStringLiteral("top-tickers-loading"), {});
        _column->addWidget(_state, 1);
    }
    // _state is a QPointer, so the delete above has set it to null unless a new widget was made.
    // The lists and the state widget are therefore never shown together.
    _lists->setVisible(!_state);
}

} // namespace orvex

#include "moc_admin_top_tickers_screen.cpp"
