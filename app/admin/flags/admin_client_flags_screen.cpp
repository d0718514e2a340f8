/*
 * Runs the client flags section as a stack of views: the list, the form for a new flag and the
 * detail of one flag. The controller holds the flags, the selection and the creating state, and
 * its changed signal leads to refresh(), which picks the view. User actions on the list go to the
 * controller, which is what moves the screen from one view to another. The list is built once and
 * kept, while the form and the detail are made when needed.
 */
#include "app/admin/flags/admin_client_flags_screen.h"

#include "app/admin/admin_operations.h"
#include "app/admin/admin_scope.h"
#include "app/admin/flags/admin_flag_detail_screen.h"
#include "app/admin/flags/admin_flag_form.h"
#include "app/admin/kit/admin_data_table.h"
#include "app/admin/kit/admin_pill.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Makes one table cell. The color is passed as a function, and the horizontal policy lets the cell
// fill its column so that right alignment has room to work.
StyledText *cellText(const QString &text, ColorGetter color, int weight = 400,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, const QString &key = {})
{
    auto *cell = new StyledText(text, {13, weight}, color);
    cell->setAlignment(alignment);
    cell->setObjectName(key);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return cell;
}

// Replaces an empty text only; a text of spaces is kept as it is.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

AdminClientFlagsScreen::AdminClientFlagsScreen(OrvexApi &api, Clock &clock, QWidget *parent)
    : QWidget(parent), _clock(clock), _controller(new AdminFlagsController(api, this))
{
    _stack = new QStackedLayout(this);
    _list = buildList();
    _stack->addWidget(_list);
    // The failure handler and the changed connection are in place before load() starts, so neither
    // an early failure nor an early change is missed. The refresh() at the end shows the starting
    // state without waiting for a signal.
    _controller->onLoadFailure
        = [this](std::exception_ptr failure) { AdminScope::reportFrom(this, failure); };
    connect(_controller, &AdminFlagsController::changed, this, &AdminClientFlagsScreen::refresh);
    _controller->load();
    refresh();
}

// Runs once, from the constructor. It stores _title and _table, which refresh() updates later, so
// the list must be built before the first refresh.
QWidget *AdminClientFlagsScreen::buildList()
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("admin-client-flags"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    _title = new StyledText(QStringLiteral("Client flags"), {15, 600}, &ink);
    head->addWidget(_title, 1);
    auto *create = new KitButton(KitButton::Kind::filled, QStringLiteral("New flag"));
    create->setGlyph(0xE145, 14);
    create->setObjectName(QStringLiteral("admin-flags-new"));
    connect(create, &QAbstractButton::clicked, _controller, &AdminFlagsController::startCreating);
    head->addWidget(create);
    column->addLayout(head);
    column->addSpacing(4);
    auto *about = new StyledText(QStringLiteral("Per-user switches the apps read at sign-in and "
                                                "refresh while running. A user without an "
                                                "override gets the default."),
        {12, 400}, &muted);
    about->setMaxLines(2);
    column->addWidget(about);
    column->addSpacing(16);

    // The columns live as long as the table, so they ask the controller for the flag at each call
    // and pick up a newly loaded list. The index must be below the current number of flags.
    const auto flag
        = [this](int i) -> const AdminClientFlag & { return _controller->flags().at(i); };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<AdminColumn> columns {
        {QStringLiteral("Key"), {2, std::nullopt, 180},
            [flag](int i) { return cellText(flag(i).key, flag(i).live() ? &ink : &muted, 600); }},
        {QStringLiteral("Description"), {3, std::nullopt, 220},
            [flag](int i) {
                return cellText(orDash(flag(i).description), flag(i).live() ? &ink : &muted);
            }},
        {QStringLiteral("Status"), {1, 110, std::nullopt},
            [flag](int i) {
                const QString &status = flag(i).status;
                // A status other than these two falls through to the muted color, and its text is
                // still shown as received.
                ColorGetter color = status == QLatin1String("active") ? &positive
                    : status == QLatin1String("deprecated")           ? &warningAmber
                                                                      : &muted;
                return new AdminPill(status, color, 0.12);
            }},
        {QStringLiteral("Default"), {1, 80, std::nullopt},
            [flag](int i) {
                const AdminClientFlag &f = flag(i);
                // A flag that isn't live shows a dash whatever its stored default is, so "on" and
                // "off" appear for live flags alone.
                const QString text = !f.live() ? QStringLiteral("—")
                    : f.defaultEnabled         ? QStringLiteral("on")
                                               : QStringLiteral("off");
                return cellText(text, f.live() && f.defaultEnabled ? &accent : &muted, 600);
            }},
        {QStringLiteral("Overrides"), {1, 90, std::nullopt},
            [flag, right](int i) {
                const AdminClientFlag &f = flag(i);
                return cellText(adminCount(f.overrideCount), f.overrideCount > 0 ? &ink : &muted,
                    400, right, QStringLiteral("admin-flag-overrides-") + f.key);
            },
            right},
        {QStringLiteral("Usages"), {1, 80, std::nullopt},
            [flag, right](int i) {
                const AdminClientFlag &f = flag(i);
                // Here -1 stands for no count to show, which is different from zero. A deprecated
                // flag with 3 usages shows an amber, bold 3; with an empty usage list it shows a
                // muted 0; a flag that isn't deprecated, or has no usage data, shows a dash.
                const qint64 count = f.deprecated() && f.usages ? f.usages->size() : -1;
                return cellText(count < 0 ? QStringLiteral("—") : adminCount(count),
                    count > 0 ? &warningAmber : &muted, count > 0 ? 600 : 400, right,
                    QStringLiteral("admin-flag-usages-") + f.key);
            },
            right},
        {QStringLiteral("Retire by"), {1, 110, std::nullopt},
            [flag](int i) {
                return cellText(flag(i).targetRetireOn.value_or(QStringLiteral("—")), &muted);
            }},
        {QStringLiteral("Owner"), {1, std::nullopt, 100},
            [flag](int i) { return cellText(orDash(flag(i).owner), &muted); }},
    };
    _table = new AdminDataTable(columns,
        {.rowHeight = 44,
            .emptyIcon = 0xE153,
            .emptyTitle = QStringLiteral("No client flags"),
            .emptyMessage
            = QStringLiteral("Register a flag with New flag, then read it in the apps."),
            .rowsClickable = true});
    connect(_table, &AdminDataTable::retryRequested, _controller, &AdminFlagsController::load);
    // The row number is turned into the flag's key at once, because a number means something only
    // for the list as it is now, while a key still fits after a reload.
    connect(_table, &AdminDataTable::rowClicked, this,
        [this](int i) { _controller->select(_controller->flags().at(i).key); });
    column->addWidget(_table, 1);
    return list;
}

void AdminClientFlagsScreen::showOnly(QWidget *view)
{
    // The form and the detail are replaced, never stacked.
    if (_form && _form != view) {
        // The call may come from a signal raised inside the view being removed, so deletion waits
        // for the event loop. Clearing the pointer makes the next refresh that needs a form build
        // a new one.
        _stack->removeWidget(_form);
        _form->deleteLater();
        _form = nullptr;
    }
    if (_detail && _detail != view) {
        _stack->removeWidget(_detail);
        _detail->deleteLater();
        _detail = nullptr;
    }
    // The list and a reused view are already in the stack, so only a new one is added.
    if (_stack->indexOf(view) < 0)
        _stack->addWidget(view);
    _stack->setCurrentWidget(view);
}

void AdminClientFlagsScreen::refresh()
{
    const AdminFlagsController &flags = *_controller;
    // Creating is checked first and wins over a selected flag. The existing form is reused while
    // creating lasts, so a change signal doesn't wipe what has been entered.
    if (flags.creating()) {
        if (!_form)
            _form = new AdminFlagForm(*_controller);
        showOnly(_form);
        return;
    }
    if (const std::optional<AdminClientFlag> selected = flags.selectedFlag()) {
        if (!_detail || _detail->flagKey() != selected->key)
            _detail = new AdminFlagDetailScreen(*_controller, *selected, _clock);
        showOnly(_detail);
        return;
    }
    // The title and table are updated only on this path. Changes that arrive while another view is
    // open show up when a refresh brings the list back.
    showOnly(_list);
    // Before the first result there is no count worth showing, so the title stays bare. A reload
    // with 12 flags present keeps "Client flags (12)", and a finished load without flags gives
    // "(0)".
    const bool firstLoad = flags.loading() && flags.flags().isEmpty();
    _title->setText(firstLoad
            ? QStringLiteral("Client flags")
            : QStringLiteral("Client flags (%1)").arg(adminCount(flags.flags().size())));
    // A null exception pointer leaves the optional empty, which tells the table there is no error.
    std::optional<QString> error;
    if (flags.error())
        error = failureText(flags.error());
    _table->setState(
        {.rowCount = int(flags.flags().size()), .loading = flags.loading(), .error = error});
}

} // namespace orvex

#include "moc_admin_client_flags_screen.cpp"
