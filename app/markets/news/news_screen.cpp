/*
 * Builds the news page's widgets and keeps them in step with a NewsScreenController, which holds
 * the state. User actions go to the controller; it answers with its changed signal, and refresh()
 * then reads the state back and updates the tabs, panes and readers. The feed view and up to two
 * article readers share one stacked layout, where syncReaders() picks the layer on top. Requests
 * from other pages arrive through ShellCommands, and messages leave through the page navigator.
 * Cards report to the controller when they are built and destroyed, which is why the teardown
 * order matters.
 */
#include "app/markets/news/news_screen.h"

#include "app/core/market_polling.h"
#include "app/markets/news/article_links.h"
#include "app/markets/news/news_feed_pane.h"
#include "app/markets/news/news_reader.h"
#include "app/models/stock.h"
#include "app/shared/page_navigator.h"
#include "app/shared/shell_commands.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QStackedLayout>

namespace orvex {

namespace {

// A tab of the page: accent-filled when selected, else paper with a hairline.
class NewsTabChip : public QAbstractButton {
public:
    NewsTabChip(NewsTab tab, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("news-tab-") + newsTabName(tab));
        setText(newsTabLabel(tab));
        setAccessibleName(text());
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        // Measured at weight 600 although an unselected label is painted at 400, so selecting a
        // tab does not change the chip's width. A text 40 wide and 15 high gives a chip of 68 by
        // 29.
        const QFontMetrics metrics(textFont({12.5, 600}));
        return {metrics.horizontalAdvance(text()) + 28, metrics.height() + 14};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the one-pixel border on pixel centres, so it is drawn
        // crisp and is not cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(isChecked() ? accent() : line(), 1));
        painter.setBrush(isChecked() ? accent() : paper());
        painter.drawRoundedRect(box, 6, 6);
        painter.setFont(textFont({12.5, isChecked() ? 600 : 400}));
        painter.setPen(isChecked() ? onAccent() : ink());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// The controller has to exist before the panes, which take their feeds from it. _panes starts
// without a parent and gets one when it is added to the feed view's column.
NewsScreen::NewsScreen(const PageContext &context, bool timersAllowed, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _controller(new NewsScreenController(context.api, context.marketStatus, timersAllowed, this)),
      _layers(new QStackedLayout(this)),
      _feedView(new QWidget),
      _panes(new QStackedLayout)
{
    setObjectName(QStringLiteral("news"));
    // Makes one set of callbacks per tab: the captured tab tells the controller which feed a
    // story's index belongs to.
    auto paneOptions = [this](NewsTab tab) {
        return NewsFeedPaneOptions {
            .openStory = [this, tab](qsizetype index) { _controller->openStory(tab, index); },
            .openStock =
                [navigator = &_context.navigator](const QString &symbol) {
                    // Only the symbol is known here, so it serves as the name too.
                    navigator->openStock(
                        Stock(Stock::Fields {.symbol = symbol, .name = symbol}), false);
                },
            .cardBuilt = [this](const NewsArticle &story) { _controller->cardBuilt(story); },
            .cardGone =
                [controller = QPointer<NewsScreenController>(_controller)](
                    const NewsArticle &story) {
                    // A card may be destroyed when the controller is already gone; the guarded
                    // pointer is then null and the report is dropped.
                    if (controller)
                        controller->cardGone(story);
                }};
    };
    _stockPane = new NewsFeedPane(NewsTab::stock, _controller->feed(NewsTab::stock), context.clock,
        paneOptions(NewsTab::stock));
    _marketPane = new NewsFeedPane(NewsTab::market, _controller->feed(NewsTab::market),
        context.clock, paneOptions(NewsTab::market));

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 14);
    auto *tabs = new QWidget;
    auto *flow = new FlowLayout(tabs, 8, 8);
    // refresh() compares a chip's position in _tabChips with the numeric value of the tab, so this
    // list and the enum must keep the same order.
    for (NewsTab tab : {NewsTab::stock, NewsTab::market}) {
        auto *chip = new NewsTabChip(tab, tabs);
        connect(
            chip, &QAbstractButton::clicked, this, [this, tab] { _controller->selectTab(tab); });
        flow->addWidget(chip);
        _tabChips.append(chip);
    }
    headerRow->addWidget(tabs, 1);
    _refresh = new KitIconButton(0xF00E9, &ink);
    _refresh->setObjectName(QStringLiteral("news-refresh"));
    _refresh->setToolTip(QStringLiteral("Refresh"));
    _refresh->setAccessibleName(QStringLiteral("Refresh"));
    connect(_refresh, &QAbstractButton::clicked, this, [this] {
        // The coroutine lambda captures nothing and takes its values as parameters, because
        // parameters are copied into the coroutine's frame while captures would die with the
        // lambda object when the click handler returns.
        auto run = [](QPointer<NewsScreen> screen, NewsTab tab) -> QCoro::Task<> {
            auto refresh = screen->_controller->refreshCurrent();
            co_await refresh;
            // The screen may be destroyed during the wait. The tab was read at the click, so the
            // pane that was refreshed scrolls up even if the user has switched tabs since.
            if (screen)
                screen->pane(tab)->scrollToTop();
        };
        spawn(this, run(this, _controller->currentTab()), ignoreFailure);
    });
    headerRow->addWidget(_refresh, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout(_feedView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(new Hairline);
    _panes->addWidget(_stockPane);
    _panes->addWidget(_marketPane);
    column->addLayout(_panes, 1);
    _layers->addWidget(_feedView);

    // One signal covers tab, reader, loading and paging changes alike, so refresh() works
    // everything out again from the controller and does not ask what changed.
    connect(_controller, &NewsScreenController::changed, this, &NewsScreen::refresh);
    connect(_controller, &NewsScreenController::message, this,
        [this](const QString &text) { _context.navigator.showMessage(text); });
    connect(_controller, &NewsScreenController::directClosed, &_context.commands,
        &ShellCommands::newsArticleClosed);
    connect(
        &_context.commands, &ShellCommands::openNewsArticle, this, &NewsScreen::showArticleRequest);
    // Nothing has signalled a change yet, so the first state is put on screen by hand.
    refresh();
}

// Left to the base class, the children would be deleted in the order they were added, the
// controller before the feed view that holds the cards.
NewsScreen::~NewsScreen()
{
    // The cards leave before the controller that counts their tickers.
    delete _feedView;
}

NewsFeedPane *NewsScreen::pane(NewsTab tab) const
{
    return tab == NewsTab::stock ? _stockPane : _marketPane;
}

void NewsScreen::setActive(bool active)
{
    _controller->setActive(active);
}

void NewsScreen::showArticleRequest(
    const QString &link, const QString &title, const QString &source, int requestNumber)
{
    // An empty title or source becomes nullopt, so the article sees it as absent and not as an
    // empty text. The request number lets the controller drop a request it has already handled.
    _controller->showDirect(
        NewsArticle::fromLink(link, title.isEmpty() ? std::nullopt : std::optional<QString>(title),
            source.isEmpty() ? std::nullopt : std::optional<QString>(source)),
        requestNumber);
}

void NewsScreen::refresh()
{
    const NewsTab tab = _controller->currentTab();
    for (int i = 0; i < _tabChips.size(); ++i)
        static_cast<QAbstractButton *>(_tabChips[i])->setChecked(int(tab) == i);
    _panes->setCurrentWidget(pane(tab));
    _refresh->setEnabled(!_controller->feed(tab).loading());
    const bool readerOpen = _controller->reading() || _controller->direct();
    // At most one pane is told it is visible: the current tab's, while the page is active and no
    // reader covers it.
    for (NewsTab each : {NewsTab::stock, NewsTab::market})
        pane(each)->setVisibleInput(_controller->active() && !readerOpen && each == tab);
    syncReaders();
}

// Chooses the top layer: the direct article first, then the story open from a list, else the feed
// view. A reader is made the first time it is needed and after that only gets new inputs, so it
// stays in the stack while another layer is shown.
void NewsScreen::syncReaders()
{
    if (const auto &direct = _controller->direct()) {
        // A direct article has no neighbours: the other inputs keep their defaults, position 1 of
        // 1 with neither previous nor next.
        NewsReaderInputs inputs {.article = *direct};
        if (_directReader)
            _directReader->setInputs(std::move(inputs));
        else {
            _directReader
                = new NewsReader(std::move(inputs), _context.clock, readerCallbacks(true));
            _layers->addWidget(_directReader);
        }
        _layers->setCurrentWidget(_directReader);
        return;
    }
    const auto &reading = _controller->reading();
    if (reading) {
        NewsFeedController &feed = _controller->feed(reading->tab);
        // If the feed has become shorter than the open index, the reader is passed over and the
        // feed view is shown instead.
        if (reading->index < feed.count()) {
            // With 20 stories loaded, index 19 becomes position 20 of 20; 20 < 20 fails, so next
            // stays available only if the feed has more to load. At index 0 there is no previous.
            NewsReaderInputs inputs {.article = feed.at(reading->index),
                .position = int(reading->index) + 1,
                .total = int(feed.count()),
                .hasPrevious = reading->index > 0,
                .hasNext = reading->index + 1 < feed.count() || feed.hasMore(),
                .loadingNext = _controller->advancing()};
            if (_listReader)
                _listReader->setInputs(std::move(inputs));
            else {
                _listReader
                    = new NewsReader(std::move(inputs), _context.clock, readerCallbacks(false));
                _layers->addWidget(_listReader);
            }
            _layers->setCurrentWidget(_listReader);
            return;
        }
    }
    _layers->setCurrentWidget(_feedView);
}

// Both readers share tear-out, browser and copy handling. They differ in what closes them and in
// stepping, which does nothing for a direct article.
NewsReaderCallbacks NewsScreen::readerCallbacks(bool direct)
{
    NewsReaderCallbacks callbacks;
    if (direct) {
        callbacks.close = [this] { _controller->closeDirect(); };
        callbacks.previous = [] {};
        callbacks.next = [] {};
    } else {
        callbacks.close = [this] { _controller->closeReader(); };
        callbacks.previous = [this] { _controller->previous(); };
        callbacks.next = [this] { spawn(_controller, _controller->next(), ignoreFailure); };
    }
    callbacks.tearOut = [this, direct](const QString &address) {
        // Looked up when the user acts and not when the callbacks are built, because the reader
        // pointer is assigned only after the constructor that receives these callbacks has
        // returned.
        NewsReader *reader = direct ? _directReader : _listReader;
        tearOut(address, reader ? reader->inputs().article.title() : QString());
    };
    callbacks.openExternal = [this](const QString &address) { openExternally(address); };
    callbacks.linkCopied
        = [this] { _context.navigator.showMessage(QStringLiteral("Link copied.")); };
    callbacks.webViewBuilder = [](ArticleWebView::HandOff handOff) {
        return ArticleWebView::create(std::move(handOff));
    };
    return callbacks;
}

// Failure reaches the user by two paths with the same message: open() giving false, handled in the
// coroutine, and an exception, handled by the function passed to spawn(). Both check a guarded
// pointer, as the screen may be gone by then.
void NewsScreen::tearOut(const QString &address, const QString &title)
{
    auto run = [](QPointer<NewsScreen> screen, engine::BinaryMessenger *host, QString address,
                   QString title) -> QCoro::Task<> {
        auto opening = ArticleWindowHost::open(host, std::move(address), std::move(title));
        const bool opened = co_await opening;
        if (!opened && screen)
            screen->_context.navigator.showMessage(QStringLiteral("Could not open a new window."));
    };
    spawn(this, run(this, _context.host, address, title),
        [screen = QPointer<NewsScreen>(this)](std::exception_ptr) {
            if (screen)
                screen->_context.navigator.showMessage(
                    QStringLiteral("Could not open a new window."));
        });
}

void NewsScreen::openExternally(const QString &address)
{
    // Strict parsing refuses a malformed address instead of repairing it, and
    // isArticleExternalUrl() decides which valid ones may go to the system. A refused address is
    // dropped without a message.
    const QUrl parsed(address, QUrl::StrictMode);
    if (!parsed.isValid() || !isArticleExternalUrl(parsed))
        return;
    openInSystem(parsed.toString());
}

void NewsScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), paper());
}

PageHost *makeNewsPage(const PageContext &context)
{
    return new NewsScreen(context, pollingTimersAllowed());
}

} // namespace orvex

#include "moc_news_screen.cpp"
