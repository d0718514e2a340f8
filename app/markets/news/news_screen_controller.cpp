/*
 * Holds the news page's state and announces changes through changed(), which listeners answer by
 * reading the state again. One feed controller per tab loads the stories; this class tracks the
 * current tab, the open story and the direct article, of which the last two exclude each other.
 * Cards register their tickers, and a poller asks for quotes of those tickers and merges them into
 * the stock feed. Changes of tab, activity or open article call syncPoller() before signalling.
 * next() and runQuotePoll() check a QPointer after waiting, because the controller may be
 * destroyed meanwhile.
 */
#include "app/markets/news/news_screen_controller.h"

#include "app/core/endpoints/news_endpoints.h"
#include "app/core/market_aware_poller.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QSet>

namespace orvex {

namespace {

// Adapts an endpoint to the feed's loader signature, in which the offset comes first and the
// cursor last. The closure keeps a reference to api, so api must outlive the feed.
NewsFeedController::PageLoader loaderOf(OrvexApi &api, NewsTab tab)
{
    return [&api, tab](qint64 offset, qint64 limit, std::optional<QString> cursor) {
        return tab == NewsTab::stock
            ? endpoints::homeStockNews(api, std::move(cursor), limit, offset)
            : endpoints::homeMarketNews(api, std::move(cursor), limit, offset);
    };
}

} // namespace

NewsScreenController::NewsScreenController(
    OrvexApi &api, MarketStatusSource &marketStatus, bool timersAllowed, QObject *parent)
    : QObject(parent),
      _api(api),
      _timersAllowed(timersAllowed),
      _stockFeed(std::make_unique<NewsFeedController>(loaderOf(api, NewsTab::stock))),
      _marketFeed(std::make_unique<NewsFeedController>(loaderOf(api, NewsTab::market))),
      _poller(std::make_unique<MarketAwarePoller>(
          marketStatus, [this] { pollQuotes(); }, kOpenQuoteInterval, kClosedQuoteInterval))
{
    for (NewsFeedController *feed : {_stockFeed.get(), _marketFeed.get()})
        connect(feed, &NewsFeedController::changed, this, &NewsScreenController::changed);
}

// With the poller stopped first, its timer starts no quote poll while the feeds are being
// disposed.
NewsScreenController::~NewsScreenController()
{
    _poller->stop();
    _stockFeed->dispose();
    _marketFeed->dispose();
}

NewsFeedController &NewsScreenController::feed(NewsTab tab) const
{
    return tab == NewsTab::stock ? *_stockFeed : *_marketFeed;
}

bool NewsScreenController::polling() const
{
    return _poller->isRunning();
}

// Lists symbols in the order their cards were built, without repeats: one card with A and B and
// another with B and C give A, B, C. While no card has registered tickers, the stock feed's own
// are used. Past kMaxQuoteSymbols the list is cut, so the symbols of the latest cards are the ones
// left out.
QStringList NewsScreenController::quoteSymbols() const
{
    QStringList symbols;
    QSet<QString> seen;
    for (const QString &url : _builtOrder)
        for (const QString &symbol : _builtTickers.value(url))
            if (!seen.contains(symbol)) {
                seen.insert(symbol);
                symbols.append(symbol);
            }
    if (symbols.isEmpty())
        symbols = _stockFeed->tickers();
    return symbols.mid(0, kMaxQuoteSymbols);
}

void NewsScreenController::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    // The queued lambda reads _tab when it runs, so a tab chosen in the meantime is the one
    // started. Qt drops the call if the controller is destroyed first.
    if (active) {
        // Once the current work is done, as the page may still be settling.
        QMetaObject::invokeMethod(
            this, [this] { spawn(this, feed(_tab).ensureStarted(), ignoreFailure); },
            Qt::QueuedConnection);
    }
    syncPoller();
    Q_EMIT changed();
}

void NewsScreenController::selectTab(NewsTab tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    spawn(this, feed(tab).ensureStarted(), ignoreFailure);
    syncPoller();
    Q_EMIT changed();
}

QCoro::Task<> NewsScreenController::refreshCurrent()
{
    co_await feed(_tab).refresh();
}

void NewsScreenController::openStory(NewsTab tab, qsizetype index)
{
    NewsFeedController &source = feed(tab);
    if (index < 0 || index >= source.count() || !source.at(index).uri())
        return;
    _reading = Reading {tab, index};
    _direct.reset();
    syncPoller();
    Q_EMIT changed();
}

void NewsScreenController::previous()
{
    if (!_reading || _reading->index == 0)
        return;
    --_reading->index;
    Q_EMIT changed();
}

QCoro::Task<> NewsScreenController::next()
{
    if (!_reading || _advancing)
        co_return;
    // The user may close the reader or step back during the load, so the position is copied and
    // the result applied only if _reading still equals it.
    const Reading asked = *_reading;
    NewsFeedController &source = feed(asked.tab);
    if (asked.index + 1 < source.count()) {
        _reading->index = asked.index + 1;
        Q_EMIT changed();
        co_return;
    }
    if (!source.hasMore())
        co_return;
    // Turns away a further next() during the load and lets the reader show that it is waiting.
    _advancing = true;
    Q_EMIT changed();
    QPointer<NewsScreenController> self(this);
    auto load = source.moreError() ? source.retryMore() : source.loadMore();
    co_await load;
    if (!self)
        co_return;
    _advancing = false;
    if (_reading == asked) {
        // With 20 stories loaded and index 19 open, a page that brings the count to 40 moves the
        // reader to index 20. Otherwise an expired feed is reported ahead of a load error, and a
        // feed that simply ended gives no message.
        if (asked.index + 1 < source.count())
            _reading->index = asked.index + 1;
        else if (source.feedExpired())
            Q_EMIT message(
                QStringLiteral("This feed has been updated. Close the article and refresh."));
        else if (source.moreError())
            Q_EMIT message(QStringLiteral("Could not load more articles."));
    }
    Q_EMIT changed();
}

void NewsScreenController::closeReader()
{
    if (!_reading)
        return;
    _reading.reset();
    _advancing = false;
    syncPoller();
    Q_EMIT changed();
}

void NewsScreenController::showDirect(const NewsArticle &article, int requestNumber)
{
    if (_lastDirectRequest == requestNumber)
        return;
    // Recorded before the link check, so a request without a link also counts as handled. While
    // _lastDirectRequest is empty it equals no number, which lets the first request through.
    _lastDirectRequest = requestNumber;
    if (!article.uri())
        return;
    _direct = article;
    _reading.reset();
    _advancing = false;
    syncPoller();
    Q_EMIT changed();
}

void NewsScreenController::closeDirect()
{
    if (!_direct)
        return;
    _direct.reset();
    syncPoller();
    Q_EMIT changed();
    Q_EMIT directClosed();
}

void NewsScreenController::cardBuilt(const NewsArticle &story)
{
    if (story.tickers().isEmpty())
        return;
    // A card built again for the same url keeps its place in the order and only replaces its
    // tickers.
    if (!_builtTickers.contains(story.url()))
        _builtOrder.append(story.url());
    _builtTickers.insert(story.url(), story.tickers());
}

void NewsScreenController::cardGone(const NewsArticle &story)
{
    if (_builtTickers.remove(story.url()) > 0)
        _builtOrder.removeOne(story.url());
}

// Repeats syncPoller()'s conditions on the page's state because it can also be called without the
// timer. _timersAllowed is left out, so polling by hand still works. _quotesInFlight keeps a slow
// request from overlapping the next.
void NewsScreenController::pollQuotes()
{
    if (!_active || _reading || _direct || _tab != NewsTab::stock || _quotesInFlight)
        return;
    QStringList symbols = quoteSymbols();
    if (symbols.isEmpty())
        return;
    spawn(this, runQuotePoll(std::move(symbols)), ignoreFailure);
}

QCoro::Task<> NewsScreenController::runQuotePoll(QStringList symbols)
{
    _quotesInFlight = true;
    QPointer<NewsScreenController> self(this);
    std::optional<NewsQuotes> quotes;
    // An exception escaping from here would leave _quotesInFlight set, and pollQuotes() would
    // refuse from then on.
    try {
        auto request = endpoints::homeNewsQuotes(_api, std::move(symbols));
        quotes = co_await request;
    } catch (...) {
        // Quotes are a nicety: a failed poll leaves the chips as they are.
    }
    if (!self)
        co_return;
    _quotesInFlight = false;
    if (quotes)
        _stockFeed->mergeQuotes(*quotes);
}

// Acts only on a difference, so a running poller is not started again when an unrelated change
// comes through.
void NewsScreenController::syncPoller()
{
    const bool run = _active && !_reading && !_direct && _tab == NewsTab::stock && _timersAllowed;
    if (run && !_poller->isRunning())
        _poller->start();
    else if (!run && _poller->isRunning())
        _poller->stop();
}

} // namespace orvex

#include "moc_news_screen_controller.cpp"
