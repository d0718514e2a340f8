/*
 * Draws the dashboard page and keeps it in step with its controller. Each changed signal makes
 * DashboardScreen pick one of three views: the answer if there is one, else the failure panel,
 * else the loading ring. DashboardContent builds card widgets when the answer's signature changes
 * and otherwise only places the existing ones again, so a dismissal or a failed refresh is cheap.
 * Building the feed is split in two: enough frames to fill the window at once, the rest after the
 * first paint. Frames, rail and columns are moved between layouts, so parent changes and deletions
 * must keep their order.
 */
#include "app/dashboard/dashboard_screen.h"

#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/dashboard_screen_parts.h"
#include "app/shared/page_navigator.h"
#include "app/ui/filled_box.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <limits>

namespace orvex {

namespace {

// Used both to place the feed cards and to estimate how much height they fill in buildFrames(), so
// the two agree.
constexpr int kFeedGap = 14;

// The rail column's hairline on its left.
class RailPane : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, 1, height()), line());
    }
};

QScrollArea *scrollingList()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves the viewport unfilled, so the background comes from the padded column inside it.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// A padded column holding `children` in order, for a scroll area.
QWidget *paddedColumn(std::initializer_list<QWidget *> children, int gap)
{
    auto *column = new FilledBox(canvas);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(gap);
    for (QWidget *child : children) {
        // Null entries are skipped. The explicit show() is needed because a widget that was hidden
        // or given a new parent stays invisible inside its new layout.
        if (child) {
            layout->addWidget(child);
            child->show();
        }
    }
    // The stretch takes the spare height, which keeps short content at the top.
    layout->addStretch(1);
    return column;
}

// Writes the file that start-up probes and screenshot scripts wait for, named by
// ORVEXTOLVIN_DASHBOARD_READY_FILE, once the watched widget has painted.
class DrawnFileReporter : public QObject {
public:
    // The watched widget is the parent, so the reporter goes with it if it is destroyed before
    // painting.
    DrawnFileReporter(QWidget *watched, QString file) : QObject(watched), _file(std::move(file))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // Only the first paint counts; with the filter gone, later paints post nothing.
            watched->removeEventFilter(this);
            // Once this paint has reached the screen: ahead of work queued before it, such as
            // the pictures' first requests, which the frame does not wait for.
            QCoreApplication::postEvent(this, new QEvent(kPainted), Qt::HighEventPriority);
        }
        // Returning false lets the widget handle the paint as usual.
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() != kPainted)
            return QObject::event(event);
        QFile file(_file);
        if (file.open(QIODevice::WriteOnly))
            file.write("painted\n");
        // The reporter has done its one job; deleteLater() lets this handler return before the
        // object goes.
        deleteLater();
        return true;
    }

private:
    // Registered once for the class, which gives a type number that no other registered event in
    // the process shares.
    static inline const auto kPainted = QEvent::Type(QEvent::registerEventType());
    QString _file;
};

void reportFirstAnswerDrawn(QWidget *content)
{
    // One flag for the whole process: a second dashboard screen, or a later answer, does not write
    // the file again. Without the environment variable the flag stays false and no reporter is
    // made.
    static bool reported = false;
    const QString file = qEnvironmentVariable("ORVEXTOLVIN_DASHBOARD_READY_FILE");
    if (reported || file.isEmpty())
        return;
    reported = true;
    new DrawnFileReporter(content, file);
}

QWidget *cardContent(const DashboardCard &card, const DashboardCardScope &scope)
{
    DashboardCardBuilder builder = dashboardCardBuilder(card.kind);
    // An unregistered kind gives nullptr. Built content has no parent yet, so the caller must hand
    // it to a layout or a frame.
    return builder ? builder(card, scope, nullptr) : nullptr;
}

} // namespace

DashboardContent::DashboardContent(DashboardContentActions actions, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _pinned = new FilledBox(paper, line);
    _pinned->setObjectName(QStringLiteral("dashboard-pinned"));
    _pinnedColumn = new QVBoxLayout(_pinned);
    _pinnedColumn->setContentsMargins(12, 10, 12, 10);
    _pinnedColumn->setSpacing(0);
    column->addWidget(_pinned);

    // The columns and the widgets that come and go stay children of the content while they are
    // out of a layout, so they are never windows of their own and go with it.
    _feedColumn = new QWidget(this);
    _feed = new QVBoxLayout(_feedColumn);
    _feed->setContentsMargins(0, 0, 0, 0);
    _feed->setSpacing(0);
    _empty = new QWidget(this);
    _empty->hide();
    _empty->setObjectName(QStringLiteral("dashboard-feed-empty"));
    auto *emptyPadding = new QVBoxLayout(_empty);
    emptyPadding->setContentsMargins(0, 16, 0, 16);
    auto *emptyText = new StyledText(
        QStringLiteral("Nothing new right now. Check back after the next market move."), {14},
        &muted);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyPadding->addWidget(emptyText);

    auto *area = new QHBoxLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    _feedScroll = scrollingList();
    _feedScroll->setObjectName(QStringLiteral("dashboard-feed"));
    area->addWidget(_feedScroll, 1);
    _railPane = new RailPane;
    _railPane->setFixedWidth(kDashboardRailWidth);
    auto *railLayout = new QVBoxLayout(_railPane);
    // The 1 pixel left margin keeps the scroll area off the hairline that RailPane paints there.
    railLayout->setContentsMargins(1, 0, 0, 0);
    _railScroll = scrollingList();
    railLayout->addWidget(_railScroll);
    area->addWidget(_railPane);
    column->addLayout(area, 1);
}

void DashboardContent::showAnswer(
    const DashboardData &data, const QSet<QString> &dismissed, bool refreshFailed)
{
    // _built covers the first answer, when no signature has been stored yet.
    if (!_built || data.signature != _builtSignature)
        rebuildCards(data);
    // Kept so that buildRemainingFrames() can place the feed again later with the same inputs.
    _shown = ShownAnswer {data, dismissed, refreshFailed};
    placeFeed(data, dismissed, refreshFailed);
}

void DashboardContent::rebuildCards(const DashboardData &data)
{
    _built = true;
    _builtSignature = data.signature;

    // takeAt() hands over the item but not its widget, so both are deleted; for a spacing item
    // widget() is null and deleting that does nothing.
    while (QLayoutItem *item = _pinnedColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool strip = showsFavoritesStrip(data);
    if (data.marketPulse) {
        if (QWidget *pulse = cardContent(*data.marketPulse, _actions.scope))
            _pinnedColumn->addWidget(pulse);
        if (strip)
            _pinnedColumn->addSpacing(4);
    }
    if (strip) {
        if (QWidget *favorites = cardContent(*data.favoritesStrip, _actions.scope))
            _pinnedColumn->addWidget(favorites);
    }
    _pinned->setVisible(showsPinnedBand(data));

    // Deleting a frame also takes it out of the feed layout. The hash must be cleared with it, or
    // placeFeed() would find dead pointers.
    qDeleteAll(_frames);
    _frames.clear();
    // No dismissed ids are passed, so dismissed cards get frames too. If a dismissal fails, the
    // card can then come back without a rebuild.
    _unbuilt = visibleFeedCards(data, {});
    // The window's height bounds what the first screen can show of the feed.
    buildFrames(window()->height());

    // The rail moves between the two arrangements; the old one goes with its column.
    delete _rail;
    _rail = makeDashboardRail(_actions.alerts, data.upcoming, _actions.scope.open);
    _rail->setParent(this);
    // Hidden until arrange() puts it into a column, which shows it again; otherwise it would lie
    // loose over the content.
    _rail->hide();
    // Before its first showing the content has no size of its own yet; it will fill its parent,
    // and arranging for that width now saves arranging again when it shows.
    const bool sized = testAttribute(Qt::WA_Resized) || parentWidget() == nullptr;
    // Runs even when the arrangement stays the same, because the new rail still has to be put into
    // a column.
    arrange(dashboardLayoutFor(sized ? width() : parentWidget()->width()));
}

void DashboardContent::buildFrames(int height)
{
    // Counts estimated pixels, gap included. With a height of 800 and frames 300 high, the sum
    // goes 314, 628, 942, so three frames are built and the rest stay in _unbuilt for a later
    // call.
    int filled = 0;
    while (!_unbuilt.isEmpty() && filled < height) {
        const DashboardCard card = _unbuilt.takeFirst();
        // Copies the callback and the id, since the local card is gone by the time the button is
        // pressed.
        auto onDismiss = [dismiss = _actions.onDismiss, id = card.id] {
            if (dismiss)
                dismiss(id);
        };
        auto *frame = new DashboardCardFrame(
            cardContent(card, _actions.scope), card, _actions.scope.open, onDismiss);
        frame->setParent(this);
        frame->hide();
        // placeFeed() finds frames by card id, so ids must be unique within an answer.
        _frames.insert(card.id, frame);
        filled += frame->sizeHint().height() + kFeedGap;
    }
}

void DashboardContent::paintEvent(QPaintEvent *)
{
    // The flag keeps several paints in a row from queuing the same work more than once.
    if (_unbuilt.isEmpty() || _remainingQueued)
        return;
    // After this frame has gone to the screen.
    _remainingQueued = true;
    QMetaObject::invokeMethod(this, &DashboardContent::buildRemainingFrames, Qt::QueuedConnection);
}

void DashboardContent::buildRemainingFrames()
{
    // Cleared before the early return, so that a later answer with waiting cards can queue again.
    _remainingQueued = false;
    if (_unbuilt.isEmpty() || !_shown)
        return;
    buildFrames(std::numeric_limits<int>::max());
    // The earlier placement skipped cards without a frame, so the whole feed is laid out again to
    // put the new ones in order.
    placeFeed(_shown->data, _shown->dismissed, _shown->refreshFailed);
}

void DashboardContent::placeFeed(
    const DashboardData &data, const QSet<QString> &dismissed, bool refreshFailed)
{
    // Deletes only the layout items. The widgets live on as children and are placed again below.
    while (QLayoutItem *item = _feed->takeAt(0))
        delete item;
    auto place = [this](QWidget *child, int gapAfter) {
        _feed->addWidget(child);
        child->show();
        if (gapAfter > 0)
            _feed->addSpacing(gapAfter);
    };

    // Made anew each time, because both its text and its button depend on this call's state.
    delete _notice;
    _notice = nullptr;
    if (const auto text = dashboardNotice(data.degraded, refreshFailed)) {
        std::optional<NoticeAction> retry;
        // Only a failed refresh offers a retry; a degraded answer alone shows its notice without a
        // button.
        if (refreshFailed)
            retry = NoticeAction {
                QStringLiteral("Retry"), QStringLiteral("dashboard-retry"), _actions.onRetry};
        _notice = new Notice(*text, NoticeTone::caution, 0, retry);
        _notice->setObjectName(QStringLiteral("dashboard-degraded"));
        place(_notice, 14);
    }

    const bool noFavorites = data.hasNoFavorites();
    // Built the first time it is needed and then kept, hidden while there are favorites.
    if (noFavorites && !_onboarding) {
        _onboarding = makeDashboardOnboarding(_actions.onSearch);
        _onboarding->setParent(this);
        _onboarding->hide();
    }
    if (_onboarding) {
        if (noFavorites)
            place(_onboarding, 14);
        else
            _onboarding->hide();
    }

    const QList<DashboardCard> visible = visibleFeedCards(data, dismissed);
    // The onboarding panel already fills an empty feed, so the "nothing new" text appears only
    // when there are favorites.
    if (visible.isEmpty() && !noFavorites)
        place(_empty, 0);
    else
        _empty->hide();
    QSet<QString> shown;
    for (const DashboardCard &card : visible) {
        // A card still waiting in _unbuilt has no frame yet and is passed over until
        // buildRemainingFrames() runs.
        if (DashboardCardFrame *frame = _frames.value(card.id)) {
            place(frame, kFeedGap);
            shown.insert(card.id);
        }
    }
    // Frames left out of the layout are still children, so without hide() a dismissed card would
    // stay visible at its old position.
    for (auto it = _frames.cbegin(); it != _frames.cend(); ++it) {
        if (!shown.contains(it.key()))
            it.value()->hide();
    }
}

void DashboardContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const DashboardLayout wanted = dashboardLayoutFor(event->size().width());
    // Rearranges only when the width crosses into the other layout, not on every step of a resize.
    if (wanted != _layout)
        arrange(wanted);
}

void DashboardContent::arrange(DashboardLayout layout)
{
    _layout = layout;
    // Keep the columns; let the old padded holders go.
    _feedColumn->setParent(this);
    if (_rail)
        _rail->setParent(this);
    // Deleting a holder deletes its children, so the feed column and the rail must have been moved
    // out before this. On the first call there is no holder and takeWidget() returns null.
    delete _feedScroll->takeWidget();
    delete _railScroll->takeWidget();
    if (layout == DashboardLayout::railBeside) {
        _feedScroll->setWidget(paddedColumn({_feedColumn}, 0));
        _railScroll->setWidget(paddedColumn({_rail}, 0));
        _railPane->show();
    } else {
        _feedScroll->setWidget(paddedColumn({_feedColumn, _rail}, 8));
        _railPane->hide();
    }
}

PageHost *makeDashboardPage(const PageContext &context)
{
    // Created without a parent, so the caller takes ownership.
    return new DashboardScreen(context);
}

DashboardScreen::DashboardScreen(
    const PageContext &context, DashboardScreenOptions options, QWidget *parent)
    : QWidget(parent), _clock(context.clock)
{
    // Starts inactive: the first load runs at once, but polling waits for setActive(true).
    _controller = new DashboardScreenController(context.api, false, options.intervals, this);
    // The callbacks below are held by other widgets, so they check this guarded pointer in case
    // the controller is gone first.
    QPointer<DashboardScreenController> controller(_controller);
    PageNavigator &navigator = context.navigator;
    // Capturing the local reference binds to the navigator itself, so the lambda stays valid after
    // the constructor returns. The navigator must outlive this screen.
    const DashboardOpen open = [&navigator](QString link, std::optional<QString> webUrl) {
        return navigator.openLink(std::move(link), std::move(webUrl));
    };
    const DashboardOpenArticle openArticle = [&navigator](const QString &address,
                                                 std::optional<QString> title,
                                                 std::optional<QString> source) {
        navigator.openNewsArticle(address, title.value_or(QString()), source.value_or(QString()));
    };
    _content = new DashboardContent({.scope = {open, openArticle},
        .onSearch = [&navigator] { navigator.navigate(AppPage::search); },
        .onDismiss =
            [controller](const QString &id) {
                if (controller)
                    controller->dismiss(id);
            },
        .onRetry =
            [controller] {
                if (controller)
                    controller->reload(false);
            },
        .alerts = &context.alerts});

    _states = new QStackedLayout(this);
    _loadingView = new QWidget(this);
    auto *centre = new QVBoxLayout(_loadingView);
    auto *ring = new ProgressRing(24, 2, &accent);
    ring->setObjectName(QStringLiteral("dashboard-loading"));
    centre->addWidget(ring, 0, Qt::AlignCenter);
    _states->addWidget(_loadingView);
    _states->addWidget(_content);

    connect(_controller, &DashboardScreenController::changed, this, &DashboardScreen::refresh);
    connect(_controller, &DashboardScreenController::message, this,
        [this](const QString &text, int milliseconds) {
            SnackBar::show(this, text, _clock, Millis(milliseconds));
        });
    // The controller began loading in its own constructor, before the signals were connected, so
    // its current state is read once here.
    refresh();
}

void DashboardScreen::setActive(bool active)
{
    _controller->setActive(active);
}

void DashboardScreen::refresh()
{
    const auto &data = _controller->data();
    const auto &error = _controller->error();
    if (data) {
        // An answer wins over an error: after a failed refresh the old cards stay and the error
        // only sets the flag. The content is filled before it becomes the current view.
        _content->showAnswer(*data, _controller->dismissed(), error.has_value());
        _states->setCurrentWidget(_content);
        reportFirstAnswerDrawn(_content);
        return;
    }
    if (error) {
        // Replaces the previous panel, so the stack holds at most one.
        delete _failure;
        QPointer<DashboardScreenController> controller(_controller);
        _failure = new FailurePanel(*error, [controller] {
            if (controller)
                controller->reload(false);
        });
        _states->addWidget(_failure);
        _states->setCurrentWidget(_failure);
        return;
    }
    _states->setCurrentWidget(_loadingView);
}

} // namespace orvex

#include "moc_dashboard_screen.cpp"
