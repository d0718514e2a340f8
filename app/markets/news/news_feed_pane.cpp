/*
 * Shows one news feed as a scrolling grid of cards, or a blank, loading, empty or failure page in
 * its place. Each change signal of the feed leads through refresh() to showState(), which picks
 * the page of the stack and compares the feed with what was last shown to decide which rows
 * survive. layoutRows() then places everything by hand, creating and deleting row widgets as the
 * scroll position moves. Scrolling, resizing, feed changes and becoming visible also lead to a
 * prefetch check, which asks the feed for its next page.
 */
#include "app/markets/news/news_feed_pane.h"

#include "app/markets/news/news_feed_controller.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"
#include "base/task_runner.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

namespace orvex {

namespace {

constexpr int kSidePadding = 16;
constexpr int kTopPadding = 12;
constexpr int kBottomPadding = 16;
// kCardGap separates columns within a row; kCardSpacing separates one row from the next.
constexpr int kCardGap = 16;
constexpr int kCardSpacing = 14;
// Stands in for the height of a row that has not been measured at the current width, so the
// content height and scroll range are approximate until rows are built.
constexpr int kEstimatedRowHeight = 190;
// Rows this far outside the viewport are built ahead or kept.
constexpr int kBuildMargin = 800;

// The equal stretches on both sides keep the items centred at any width. The layout makes the box
// their parent, so deleting the box deletes them too.
QWidget *centredRow(const QString &key, int margin, std::initializer_list<QWidget *> items)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, margin, 0, margin);
    row->setSpacing(8);
    row->addStretch(1);
    for (QWidget *item : items)
        row->addWidget(item, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

KitButton *textButton(const QString &label, const QString &key, std::function<void()> pressed)
{
    auto *button = new KitButton(KitButton::Kind::text, label);
    button->setObjectName(key);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(pressed));
    return button;
}

} // namespace

NewsFeedPane::NewsFeedPane(NewsTab tab, NewsFeedController &feed, Clock &clock,
    NewsFeedPaneOptions options, QWidget *parent)
    : QWidget(parent),
      _tab(tab),
      _feed(&feed),
      _clock(clock),
      _options(std::move(options)),
      _stack(new QStackedLayout(this)),
      _blank(new QWidget),
      _loading(new QWidget),
      _scroll(new QScrollArea),
      _content(new QWidget)
{
    setObjectName(QStringLiteral("news-pane-") + newsTabName(tab));
    auto *spinner = new ProgressRing(36, 3, &accent);
    spinner->setObjectName(QStringLiteral("news-loading"));
    auto *centre = new QVBoxLayout(_loading);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    _scroll->setObjectName(QStringLiteral("news-list-") + newsTabName(tab));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area must not size the content itself: layoutRows() sets its size from the row
    // heights it adds up.
    _scroll->setWidgetResizable(false);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(_content);
    _content->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    _stack->addWidget(_blank);
    _stack->addWidget(_loading);
    _stack->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        layoutRows();
        prefetchCheck();
    });
    // Columns and card widths depend on the viewport, not on the pane, so the viewport's own
    // resize events are watched.
    _scroll->viewport()->installEventFilter(this);
    connect(_feed, &NewsFeedController::changed, this, &NewsFeedPane::refresh);
    // The feed may already hold stories or an error from before this pane existed, and no signal
    // would announce them.
    refresh();
}

NewsFeedPane::~NewsFeedPane()
{
    // The cards tell the page they are gone while the page still listens.
    forgetRows();
}

void NewsFeedPane::setVisibleInput(bool visible)
{
    // Only the change from hidden to visible counts. prefetchCheck() does nothing while hidden, so
    // a check missed in that time is made up for here.
    const bool appeared = visible && !_visible;
    _visible = visible;
    if (appeared)
        schedulePrefetchCheck();
}

void NewsFeedPane::scrollToTop()
{
    _scroll->verticalScrollBar()->setValue(0);
}

bool NewsFeedPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        viewportResized();
    // The event is passed on rather than consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void NewsFeedPane::viewportResized()
{
    const int columns = newsColumnsFor(_scroll->viewport()->width() - 2 * kSidePadding);
    // Another column count moves stories to other rows, so no built row can be reused. With the
    // same count the cards stay and only their measured heights are dropped.
    if (columns != _columns) {
        _columns = columns;
        forgetRows();
    } else {
        // Widths changed: heights are measured again as rows are built.
        _rowHeights.assign(_rowHeights.size(), -1);
    }
    layoutRows();
    schedulePrefetchCheck();
}

void NewsFeedPane::refresh()
{
    // The feed is held weakly and can be destroyed before the pane.
    if (!_feed)
        return;
    showState();
    schedulePrefetchCheck();
}

void NewsFeedPane::showState()
{
    NewsFeedController &feed = *_feed;
    QWidget *shown = nullptr;
    // The state page is built anew on each call. The old one is deleted later because a click on
    // one of its own buttons may have led here, and that button must outlive its handler.
    if (_state) {
        _stack->removeWidget(_state);
        _state->deleteLater();
        _state = nullptr;
    }
    // The order of the tests matters: an error wins over the loading and empty pages, and a feed
    // that has not started shows a blank page rather than claiming there is no news.
    if (feed.error()) {
        _state = new FailurePanel(failureText(feed.error()), [feed = _feed] {
            if (feed)
                spawn(feed, feed->refresh(), ignoreFailure);
        });
    } else if (!feed.started()) {
        shown = _blank;
    } else if (feed.loadingFirst()) {
        shown = _loading;
    } else if (feed.count() == 0) {
        const NewsEmptyText text = newsEmptyText(_tab, feed.hasMore());
        auto *actions = new QWidget;
        auto *column = new QVBoxLayout(actions);
        column->setContentsMargins(0, 0, 0, 0);
        // An empty list can still have older pages. The footer made here belongs to the state page
        // and goes with it, so it is kept apart from _footer and _keptFooters. After a failed load
        // the button is left out and the footer stands alone.
        if (text.offersOlder) {
            if (feed.loadingMore() || feed.moreError())
                column->addWidget(makeFooter(footerKind()));
            if (!feed.moreError()) {
                auto *older
                    = new KitButton(KitButton::Kind::outlined, QStringLiteral("Load older news"));
                older->setObjectName(QStringLiteral("news-load-older"));
                older->setGlyph(0xE246, 16);
                older->setEnabled(!feed.loadingMore());
                connect(older, &QAbstractButton::clicked, this,
                    [this] { spawn(_feed, _feed->loadMore(), ignoreFailure); });
                column->addWidget(older, 0, Qt::AlignCenter);
            }
        } else {
            auto *again = new KitButton(KitButton::Kind::outlined, QStringLiteral("Refresh"));
            again->setGlyph(0xE514, 16);
            connect(again, &QAbstractButton::clicked, this,
                [this] { spawn(_feed, _feed->refresh(), ignoreFailure); });
            column->addWidget(again, 0, Qt::AlignCenter);
        }
        _state = new EmptyState(0xF04E, text.title, text.message, actions);
        forgetRows();
    }
    if (_state) {
        _stack->addWidget(_state);
        _stack->setCurrentWidget(_state);
        return;
    }
    if (shown) {
        forgetRows();
        _stack->setCurrentWidget(shown);
        return;
    }
    // Stories: a replaced list starts again; new stories extend the last row.
    const QString firstKey = newsStoryKey(feed.at(0));
    // A different first story or a smaller count means the list was replaced. forgetRows() also
    // zeroes _shownCount, which skips the extension step below.
    if (firstKey != _firstKey || feed.count() < _shownCount)
        forgetRows();
    _firstKey = firstKey;
    if (feed.count() != _shownCount && _shownCount > 0) {
        // The row the first new story joins: a full last row stays as it is.
        const int firstChangedRow = int(_shownCount / _columns);
        for (auto it = _rows.lower_bound(firstChangedRow); it != _rows.end();) {
            _rowHeights[std::size_t(it->first)] = -1;
            delete it->second;
            it = _rows.erase(it);
        }
    }
    _shownCount = feed.count();
    // Only rows that exist need the new quotes; buildRow() hands the current ones to cards made
    // later.
    if (feed.quotesVersion() != _appliedQuotesVersion) {
        _appliedQuotesVersion = feed.quotesVersion();
        for (const auto &[row, widget] : _rows)
            for (NewsStoryCard *card : widget->findChildren<NewsStoryCard *>())
                card->setQuotes(feed.quotes());
    }
    rebuildNotes();
    rebuildFooter();
    // This has to come before layoutRows(), which returns at once unless the scroll area is the
    // current page.
    _stack->setCurrentWidget(_scroll);
    layoutRows();
}

// Leaves _notes null when there is nothing to say, and layoutRows() then reserves no space above
// the first row.
void NewsFeedPane::rebuildNotes()
{
    delete _notes;
    _notes = nullptr;
    const bool lawFirmNote = _tab == NewsTab::stock && _feed->filterLawFirmNews();
    if (!lawFirmNote && !_feed->refreshError())
        return;
    _notes = new QWidget(_content);
    auto *column = new QVBoxLayout(_notes);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (lawFirmNote)
        column->addWidget(new StyledText(
            QStringLiteral("Law-firm investor alerts are hidden (Preferences)."), {12}, &muted));
    if (_feed->refreshError()) {
        auto *failed = new QWidget;
        failed->setObjectName(QStringLiteral("news-refresh-failed"));
        auto *row = new QHBoxLayout(failed);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new IconGlyph(0xEF61, 14, &warningAmber));
        row->addWidget(
            new StyledText(QStringLiteral("Could not refresh the feed."), {12}, &ink), 1);
        row->addWidget(textButton(QStringLiteral("Try again"), QStringLiteral("news-retry-refresh"),
            [this] { spawn(_feed, _feed->refresh(), ignoreFailure); }));
        column->addWidget(failed);
    }
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    _notes->show();
}

NewsFooter NewsFeedPane::footerKind() const
{
    return newsFooter(
        _feed->feedExpired(), bool(_feed->moreError()), _feed->loadingMore(), _feed->hasMore());
}

void NewsFeedPane::rebuildFooter()
{
    const NewsFooter kind = footerKind();
    // An unchanged kind keeps its widget, so a spinner is not restarted by each change signal.
    if (_footer && kind == _footerKind)
        return;
    // The spinner and the gap come and go with every page: they are made once and kept.
    const auto kept = [](NewsFooter footer) {
        return footer == NewsFooter::loadingMore || footer == NewsFooter::none;
    };
    if (_footer && kept(_footerKind))
        _footer->hide();
    else
        delete _footer;
    _footer = nullptr;
    _footerKind = kind;
    // The reference points either to the map slot of a kept kind, null on first use, or to
    // _footer, which was just cleared. One null test below therefore covers building both sorts.
    QWidget *&footer = kept(kind) ? _keptFooters[kind] : _footer;
    if (!footer) {
        footer = makeFooter(kind);
        footer->setParent(_content);
    }
    _footer = footer;
    _footer->show();
}

// Returns a widget without a parent; the caller has to put it in a layout or give it one.
QWidget *NewsFeedPane::makeFooter(NewsFooter kind)
{
    switch (kind) {
    case NewsFooter::expired:
        return centredRow(QStringLiteral("news-feed-expired"), 10,
            {new IconGlyph(0xF0268, 16, &warningAmber),
                new StyledText(QStringLiteral("This feed has been updated."), {13}, &ink),
                textButton(
                    QStringLiteral("Refresh"), QStringLiteral("news-refresh-expired"), [this] {
                        // The lambda captures nothing and takes the pane as a parameter.
                        // Parameters are copied into the coroutine's frame, while captures would
                        // die with the temporary lambda at the first suspension.
                        spawn(
                            _feed,
                            [](QPointer<NewsFeedPane> pane) -> QCoro::Task<> {
                                co_await pane->_feed->refresh();
                                // The pane may have been destroyed while the refresh was awaited.
                                if (pane)
                                    pane->scrollToTop();
                            }(this),
                            ignoreFailure);
                    })});
    case NewsFooter::moreFailed:
        return centredRow(QStringLiteral("news-more-failed"), 10,
            {new IconGlyph(0xEF61, 16, &warningAmber),
                new StyledText(QStringLiteral("Could not load more news."), {13}, &ink),
                textButton(QStringLiteral("Try again"), QStringLiteral("news-retry-more"),
                    [this] { spawn(_feed, _feed->retryMore(), ignoreFailure); })});
    case NewsFooter::loadingMore: {
        auto *spinner = new ProgressRing(20, 2, &accent);
        spinner->setObjectName(QStringLiteral("news-loading-more"));
        return centredRow(QString(), 12, {spinner});
    }
    case NewsFooter::end: {
        auto *end = new StyledText(QStringLiteral("You are all caught up."), {12.5}, &muted);
        end->setObjectName(QStringLiteral("news-end"));
        return centredRow(QString(), 12, {end});
    }
    case NewsFooter::none:
        break;
    }
    // Even without a message the list ends in a widget, so callers need no null case.
    auto *gap = new QWidget;
    gap->setFixedHeight(16);
    return gap;
}

// Besides deleting the widgets this clears what showState() compares against, so the next call
// treats the feed's stories as a new list.
void NewsFeedPane::forgetRows()
{
    for (const auto &[row, widget] : _rows)
        delete widget;
    _rows.clear();
    _rowHeights.clear();
    _shownCount = 0;
    _firstKey.clear();
}

QWidget *NewsFeedPane::buildRow(int row)
{
    auto *rowWidget = new QWidget(_content);
    rowWidget->setObjectName(QStringLiteral("news-row-%1").arg(row));
    // Read once, so that all cards of the row measure their age from the same moment.
    const QDateTime now = _clock.now();
    for (int column = 0; column < _columns; ++column) {
        // In 3 columns row 6 covers stories 18, 19 and 20. The last row stops early when the
        // stories run out.
        const qsizetype index = qsizetype(row) * _columns + column;
        if (index >= _feed->count())
            break;
        const NewsArticle &story = _feed->at(index);
        NewsStoryCardOptions options {.openStock = _options.openStock,
            .built = _options.cardBuilt,
            .gone = _options.cardGone};
        // The index stays right while stories are only appended, since a replaced list drops its
        // rows. A story without a link gets no open callback.
        if (story.uri())
            options.open = [open = _options.openStory, index] { open(index); };
        auto *card = new NewsStoryCard(story, _feed->quotes(), now, std::move(options), rowWidget);
        card->setObjectName(QStringLiteral("news-card-%1-%2").arg(story.url()).arg(index));
    }
    return rowWidget;
}

void NewsFeedPane::layoutRows()
{
    // Building cards or resizing the content can move the scroll bar, whose signal calls this
    // method again; _laying stops that nested run.
    if (_laying || !_feed || _stack->currentWidget() != _scroll)
        return;
    _laying = true;
    const int width = _scroll->viewport()->width();
    const int inner = std::max(0, width - 2 * kSidePadding);
    // A viewport 1032 wide leaves 1000 inside the padding; three columns with two gaps of 16 get
    // 968 / 3 = 322 each.
    const int cellWidth = std::max(0, (inner - (_columns - 1) * kCardGap) / _columns);
    // Rounds up, so 41 stories in 3 columns need 43 / 3 = 14 rows.
    const int rows = int((_feed->count() + _columns - 1) / _columns);
    // New entries start at -1, which marks a height not yet measured; existing ones keep their
    // value.
    _rowHeights.resize(std::size_t(rows), -1);
    const int top = _scroll->verticalScrollBar()->value();
    const int bottom = top + _scroll->viewport()->height();

    // Twice: rows built in the first pass are measured, and the rest move by what they measure.
    int y = 0;
    for (int pass = 0; pass < 2; ++pass) {
        y = kTopPadding;
        if (_notes) {
            const int height = _notes->layout()->totalHeightForWidth(inner);
            _notes->setGeometry(kSidePadding, y, inner, height);
            y += height + 12;
        }
        for (int row = 0; row < rows; ++row) {
            int &height = _rowHeights[std::size_t(row)];
            const int estimate = height < 0 ? kEstimatedRowHeight : height;
            // With the viewport covering 2000 to 2800, rows that touch 1200 to 3600 are built or
            // kept.
            const bool near = y + estimate >= top - kBuildMargin && y <= bottom + kBuildMargin;
            auto found = _rows.find(row);
            bool built = false;
            if (near && found == _rows.end()) {
                found = _rows.emplace(row, buildRow(row)).first;
                built = true;
            } else if (!near && found != _rows.end()) {
                // The measured height stays in _rowHeights, so removing the widget does not shift
                // the rows below it.
                delete found->second;
                _rows.erase(found);
                found = _rows.end();
            }
            if (found != _rows.end()) {
                // The row's cards by column.
                const QList<NewsStoryCard *> cards
                    = found->second->findChildren<NewsStoryCard *>(Qt::FindDirectChildrenOnly);
                // Measured once a build and width: cards keep their height until then.
                if (built || height < 0) {
                    height = 0;
                    for (NewsStoryCard *card : cards)
                        height = std::max(height, card->heightForWidth(cellWidth));
                }
                // All cards in a row get the height of the tallest, so their bottom edges line up.
                const int tallest = height;
                found->second->setGeometry(kSidePadding, y, inner, tallest);
                for (qsizetype column = 0; column < cards.size(); ++column)
                    cards[column]->setGeometry(
                        int(column) * (cellWidth + kCardGap), 0, cellWidth, tallest);
                // Shown once placed: a card shown unplaced would first be laid out at a size of
                // its own choosing.
                if (built)
                    found->second->show();
            }
            y += (height < 0 ? kEstimatedRowHeight : height) + kCardSpacing;
        }
    }
    if (_footer) {
        const int height = _footer->sizeHint().height();
        _footer->setGeometry(kSidePadding, y, inner, height);
        y += height;
    }
    // y is left over from the second pass, so the content size matches the positions the widgets
    // finally got.
    _content->resize(width, y + kBottomPadding);
    _laying = false;
}

void NewsFeedPane::schedulePrefetchCheck()
{
    // Several requests within one turn of the event loop collapse into one check, which runs after
    // the current layout work. With the pane as context, the timer does not fire once the pane is
    // gone.
    if (_checkScheduled)
        return;
    _checkScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _checkScheduled = false;
        prefetchCheck();
    });
}

void NewsFeedPane::prefetchCheck()
{
    if (!_visible || !_feed || _stack->currentWidget() != _scroll)
        return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // This is the content still below the viewport: 3000 high, scrolled to 1700 in a viewport of
    // 800, leaves 500, which is within 700 and asks for more. A list shorter than the viewport
    // gives a negative value and asks as well.
    const int remaining = _content->height() - bar->value() - _scroll->viewport()->height();
    if (remaining <= kPrefetchDistance)
        spawn(_feed, _feed->loadMore(), ignoreFailure);
}

} // namespace orvex

#include "moc_news_feed_pane.cpp"
