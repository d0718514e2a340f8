/*
 * Shows the alerts inbox as one of four stacked views: failure, loading, empty or list. The
 * controller holds the data and its changed signal runs refresh(), which picks the view from the
 * controller's state, so the slots for user actions never switch views themselves. Arriving on the
 * page, scrolling near the end, retrying and marking read start controller tasks through spawn.
 * The controller is held by a QPointer and tested again in each delayed step, because it can go
 * away before the page does.
 */
#include "app/alerts/page/alerts_screen.h"

#include "app/alerts/alert_groups.h"
#include "app/alerts/alerts_controller.h"
#include "app/alerts/page/alerts_inbox_list.h"
#include "app/shared/page_context.h"
#include "app/shared/page_navigator.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kNotSetUpIcon = 0xF236;
constexpr char32_t kEmptyIcon = 0xF0027;
constexpr char32_t kMarkAllIcon = 0xF6D2;
constexpr int kMaxListWidth = 960;

// The box is returned without a parent; the stacked layout it is added to takes it over, and the
// box in turn owns the child.
QWidget *centred(QWidget *child)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

} // namespace

// The link callback captures the navigator by reference, and the page keeps a reference too, so
// the navigator has to outlive the page. The page itself has no parent here, which leaves its
// ownership to the caller.
PageHost *makeAlertsPage(const PageContext &context)
{
    PageNavigator &navigator = context.navigator;
    return new AlertsScreen(
        context.alerts, navigator, [&navigator](QString link, std::optional<QString> webUrl) {
            return navigator.openLink(std::move(link), std::move(webUrl));
        });
}

// Builds the four views once; later changes only switch between them, fill in the list header or
// replace the panel in the error slot.
AlertsScreen::AlertsScreen(
    AlertsController &controller, PageNavigator &navigator, AlertOpen open, QWidget *parent)
    : QWidget(parent), _controller(&controller), _navigator(navigator)
{
    setObjectName(QStringLiteral("alerts-page"));
    _states = new QStackedLayout(this);

    _errorSlot = new QWidget;
    _errorSlot->setObjectName(QStringLiteral("alerts-error"));
    auto *errorLayout = new QVBoxLayout(_errorSlot);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    _states->addWidget(_errorSlot);

    auto *ring = new ProgressRing(24, 2, &accent);
    _loadingView = centred(ring);
    _loadingView->setObjectName(QStringLiteral("alerts-loading"));
    _states->addWidget(_loadingView);

    _emptyView = new EmptyState(kEmptyIcon, QStringLiteral("No alerts yet"),
        QStringLiteral("Big moves in your favorites, new all-time highs and finished analyses "
                       "show up here."));
    _emptyView->setObjectName(QStringLiteral("alerts-empty"));
    _states->addWidget(_emptyView);

    _listView = new QWidget;
    auto *centring = new QHBoxLayout(_listView);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *screen = new QWidget;
    screen->setObjectName(QStringLiteral("alerts-screen"));
    screen->setMaximumWidth(kMaxListWidth);
    // The column takes the width up to its maximum; the margins share what is left.
    centring->addStretch(1);
    // At a width of 1200 the column stops at 960 and the two stretches get 120 each; at 800 the
    // 1:1000:1 shares leave the margins less than a pixel each.
    centring->addWidget(screen, 1000);
    centring->addStretch(1);
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 14, 12, 6);
    _unread = new StyledText({}, {13, 500}, &muted);
    _unread->setObjectName(QStringLiteral("alerts-unread-label"));
    header->addWidget(_unread);
    header->addStretch(1);
    _markAll = new KitButton(KitButton::Kind::text, QStringLiteral("Mark all read"));
    _markAll->setGlyph(kMarkAllIcon, 16);
    _markAll->setObjectName(QStringLiteral("alerts-mark-all-read"));
    header->addWidget(_markAll);
    column->addLayout(header);
    _list = new AlertsInboxList(controller, std::move(open));
    column->addWidget(_list, 1);
    _states->addWidget(_listView);

    connect(_markAll, &QAbstractButton::clicked, this, &AlertsScreen::markAllRead);
    connect(_list, &AlertsInboxList::nearEnd, this, &AlertsScreen::loadMoreAfterFrame);
    connect(&controller, &AlertsController::changed, this, &AlertsScreen::refresh);
    // A stacked layout starts on the first widget added, here the empty error slot, so the right
    // view is chosen before the page is shown. The controller may also have its page loaded
    // already.
    refresh();
}

// Only the change from inactive to active loads; repeated calls with true do nothing until the
// page has been left.
void AlertsScreen::setActive(bool active)
{
    const bool arriving = active && !_active;
    _active = active;
    if (!arriving)
        return;
    // The load starts from the event loop, after the current switch of pages has returned. With
    // this page as the timer's context, destroying the page drops the pending call.
    QTimer::singleShot(0, this, [this] {
        // pageLoaded() is read when the timer fires: false asks for the visible first load, true
        // for the quiet reload.
        if (_controller)
            spawn(_controller, _controller->loadFirstPage(_controller->pageLoaded()),
                [](std::exception_ptr) {});
    });
}

// The list can report nearEnd repeatedly while scrolling, so nothing is asked for when no older
// alerts are left or a load is running. After a failed load scrolling does not try again either,
// until the controller's error is cleared.
void AlertsScreen::loadMoreAfterFrame()
{
    if (!_controller || !_controller->hasMore() || _controller->loadingMore()
        || _controller->loadMoreError())
        return;
    QTimer::singleShot(0, this, [this] {
        if (_controller)
            spawn(_controller, _controller->loadMore(), [](std::exception_ptr) {});
    });
}

// The order of the tests matters: once a page is loaded, a later error no longer replaces the
// list, since error() is looked at only while nothing is loaded.
void AlertsScreen::refresh()
{
    if (!_controller)
        return;
    const AlertsController &controller = *_controller;
    if (!controller.pageLoaded()) {
        if (controller.error()) {
            refreshError();
            _states->setCurrentWidget(_errorSlot);
        } else {
            _states->setCurrentWidget(_loadingView);
        }
        return;
    }
    if (controller.items().isEmpty()) {
        _states->setCurrentWidget(_emptyView);
        return;
    }
    // With 3 unread the label says "3 unread" in the stronger ink colour and the button works;
    // with 0 it says "All caught up" and the button is disabled.
    const qint64 unread = pageUnreadCount(controller);
    _unread->setText(
        unread > 0 ? QStringLiteral("%1 unread").arg(unread) : QStringLiteral("All caught up"));
    _unread->setColor(unread > 0 ? &ink : &muted);
    _markAll->setEnabled(unread > 0);
    _list->refresh();
    _states->setCurrentWidget(_listView);
}

// Needs an error in the controller, which refresh() has checked, because the text is dereferenced
// here.
void AlertsScreen::refreshError()
{
    // The not-set-up state stands for every 503, whatever its text.
    const QString shown
        = _controller->notSetUp() ? QStringLiteral("503") : "failed: " + *_controller->error();
    // The same failure keeps its panel instead of being rebuilt on every changed signal. The
    // "failed: " prefix keeps an error whose text is just "503" apart from the not-set-up key.
    if (_error && shown == _errorShown)
        return;
    delete _error;
    _errorShown = shown;
    if (_controller->notSetUp())
        _error = new EmptyState(kNotSetUpIcon, QStringLiteral("Alerts are not available yet"),
            QStringLiteral(
                "This server has not been set up for alerts. They will appear here once it is."));
    else
        _error = new FailurePanel(*_controller->error(), [this] {
            if (_controller)
                spawn(_controller, _controller->loadFirstPage(), [](std::exception_ptr) {});
        });
    _errorSlot->layout()->addWidget(_error);
}

void AlertsScreen::markAllRead()
{
    spawn(this, runMarkAllRead(), [](std::exception_ptr) {});
}

QCoro::Task<> AlertsScreen::runMarkAllRead()
{
    if (!_controller)
        co_return;
    // The page may be destroyed while the request runs. _navigator is a member, so it may be
    // reached after the await only if self still points to the page.
    QPointer<AlertsScreen> self(this);
    const bool marked = co_await _controller->markAllRead();
    if (!marked && self)
        _navigator.showMessage(QStringLiteral("Could not mark your alerts read."));
}

} // namespace orvex

#include "moc_alerts_screen.cpp"
