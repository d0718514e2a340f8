/*
 * Loads the followed stocks with their quotes, keeps the quotes fresh and passes star changes to
 * the shared store, emitting changed() whenever the page has to read the state again. load()
 * raises the load generation, and answers to loads, polls and sparkline requests that carry an
 * older number are dropped. A finished load hands its symbols to the feed, which then reports
 * prices through liveQuotesChanged() or asks for a poll through refreshQuotes(). Star changes go
 * to the store, whose signals come back here as changed() or as a reload.
 */
#include "app/favorites/favorites_screen_controller.h"

#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/live_quote.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_feed.h"
#include "app/core/shared_result.h"
#include "app/shared/favorites_store.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

using Answer = json::Object;

// The failure as a sentence for the page; a blank one gets the page's own.
QString shownFailure(std::exception_ptr failure, const QString &fallback)
{
    // Trimming first makes a message of nothing but whitespace count as blank.
    const QString text = failureText(std::move(failure)).trimmed();
    return text.isEmpty() ? fallback : text;
}

// Each stock with its symbol's entry of the quotes map applied (an empty quote when none).
QList<Stock> withQuotes(const QList<Stock> &stocks, const Answer &answer)
{
    static const json::Object kNoQuote;
    const json::Object *quotes = json::objectAt(answer, "quotes");
    QList<Stock> merged;
    merged.reserve(stocks.size());
    for (const Stock &stock : stocks) {
        // A stock without an entry still goes through withQuote, with the empty object. The poll
        // in runRefreshQuotes() differs: it leaves such a stock as it was.
        const json::Object *quote
            = quotes ? json::objectAt(*quotes, json::toStdString(stock.symbol())) : nullptr;
        merged.append(stock.withQuote(quote ? *quote : kNoQuote));
    }
    return merged;
}

QList<Stock> favoriteStocks(const Answer &answer)
{
    QList<Stock> stocks;
    for (const json::Object *item : json::objects(answer, "items")) {
        Stock stock = Stock::fromJson(*item);
        // A missing image address and an empty one are treated alike: both get the default logo
        // for the symbol.
        if (stock.imageUrl().value_or(QString()).isEmpty())
            stock = stock.copyWith({.imageUrl = defaultCompanyLogoUrl(stock.symbol())});
        stocks.append(std::move(stock));
    }
    return stocks;
}

} // namespace

// The first load starts here, so its changed() goes out before a caller can connect. The page has
// to read the initial state itself; _loading is already true by then.
FavoritesScreenController::FavoritesScreenController(
    OrvexApi &api, FavoritesStore &favorites, Millis quoteRefreshInterval, QObject *parent)
    : QObject(parent),
      _api(&api),
      _favorites(favorites),
      _feed(std::make_unique<QuoteFeed>(
          api, [this] { refreshQuotes(); }, quoteRefreshInterval))
{
    connect(_feed.get(), &QuoteFeed::changed, this, &FavoritesScreenController::liveQuotesChanged);
    connect(&_favorites, &FavoritesStore::changed, this, &FavoritesScreenController::changed);
    connect(&_favorites, &FavoritesStore::saved, this, &FavoritesScreenController::favoriteSaved);
    load();
}

FavoritesScreenController::~FavoritesScreenController()
{
    // Members are destroyed before the QObject base drops its connections, and _stocks goes before
    // _feed. Disconnecting first keeps a signal sent while the feed is torn down from reaching
    // liveQuotesChanged() on a half-destroyed object.
    _feed->disconnect(this);
}

void FavoritesScreenController::setActive(bool active)
{
    if (active == _feed->isStarted())
        return;
    if (active)
        _feed->start();
    else
        _feed->stop();
    // quoteStatus() depends on whether the feed is started, so the footer needs a redraw even
    // though no quote has changed.
    Q_EMIT changed();
}

void FavoritesScreenController::load()
{
    // The newest load wins. If load() runs twice, the first run holds 1 and finds 2 on its return,
    // so it leaves without touching the list or _loading; the second run clears the flag.
    const int generation = ++_loadGeneration;
    _loading = true;
    _error.reset();
    _quoteWarning.reset();
    Q_EMIT changed();
    spawn(this, runLoad(generation), ignoreFailure);
}

QCoro::Task<> FavoritesScreenController::runLoad(int generation)
{
    QPointer<FavoritesScreenController> self(this);
    if (!_api) {
        _loading = false;
        Q_EMIT changed();
        co_return;
    }
    // Read before the requests start, so the number given to learnList() belongs to the moment the
    // list was asked for, not to its arrival.
    const int edits = _favorites.edits();
    // Both requests are created before either is awaited, so they overlap and the order of the
    // awaits below does not add their times together.
    auto favorites = SharedResult<Answer>::fromTask(endpoints::favorites(*_api));
    auto quotes = SharedResult<Answer>::fromTask(endpoints::quotes(*_api));
    Answer quotesAnswer;
    try {
        quotesAnswer = co_await quotes;
    } catch (...) {
        // Failed quotes become an answer with no entries and a warning, so the favourites can
        // still be listed and the code below needs no separate path.
        quotesAnswer = {{"quotes", json::Object()},
            {"warning",
                json::toStdString(shownFailure(
                    std::current_exception(), QStringLiteral("Quotes could not be loaded.")))}};
    }
    std::optional<QString> failure;
    Answer favoritesAnswer;
    try {
        favoritesAnswer = co_await favorites;
    } catch (...) {
        failure = shownFailure(
            std::current_exception(), QStringLiteral("Favorites could not be loaded."));
    }
    // The object may be gone after the awaits, so self is tested before any member is read.
    if (!self || generation != _loadGeneration)
        co_return;
    if (!failure) {
        // A failed favourites request keeps the list already shown: only its failure reports.
        try {
            // Built as a local first: an exception while the answers are read leaves _stocks with
            // the previous list.
            const QList<Stock> stocks = withQuotes(favoriteStocks(favoritesAnswer), quotesAnswer);
            _stocks = stocks;
            _marketSessionLabel = json::stringAt(favoritesAnswer, "market_session_label");
            _asOf = json::stringAt(quotesAnswer, "as_of");
            _quoteWarning = json::stringAt(quotesAnswer, "warning");
            _feed->setSymbols(stockSymbols(_stocks));
            loadSparklines();
            _favorites.learnList(stockSymbols(_stocks), edits);
        } catch (const std::exception &) {
            failure = QStringLiteral("Favorites could not be read.");
        }
    }
    // An empty failure clears the error. When the favourites request failed, the quotes answer is
    // dropped too, and _quoteWarning stays empty from load().
    _error = failure;
    _loading = false;
    Q_EMIT changed();
}

void FavoritesScreenController::refreshQuotes()
{
    // One poll at a time, and none during a full load, which brings its own quotes.
    if (_quotesRefreshing || _stocks.isEmpty() || _loading || !_api)
        return;
    _quotesRefreshing = true;
    spawn(this, runRefreshQuotes(_loadGeneration), ignoreFailure);
}

QCoro::Task<> FavoritesScreenController::runRefreshQuotes(int generation)
{
    QPointer<FavoritesScreenController> self(this);
    try {
        const Answer answer = co_await endpoints::quotes(*_api);
        if (!self)
            co_return;
        // A load started since the poll went out makes this answer stale. The flag below is still
        // cleared, otherwise no later poll could start.
        if (generation == _loadGeneration) {
            const json::Object *quotes = json::objectAt(answer, "quotes");
            QList<Stock> updated;
            for (const Stock &stock : _stocks) {
                const json::Object *quote
                    = quotes ? json::objectAt(*quotes, json::toStdString(stock.symbol())) : nullptr;
                updated.append(
                    quote ? LiveQuote::fromJson(stock.symbol(), *quote).applyTo(stock) : stock);
            }
            _stocks = updated;
            // An answer without a time keeps the previous one.
            if (auto asOf = json::stringAt(answer, "as_of"))
                _asOf = asOf;
            _quoteWarning.reset();
            Q_EMIT changed();
        }
    } catch (...) {
        // A failed poll changes nothing; the next one tries again.
    }
    if (self)
        _quotesRefreshing = false;
}

void FavoritesScreenController::loadSparklines()
{
    if (!_api)
        return;
    for (const Stock &stock : _stocks)
        spawn(this, runSparkline(stock.symbol(), _loadGeneration), ignoreFailure);
}

// The symbol is taken by value because the coroutine outlives the loop's reference. A failed
// request throws out of here to ignoreFailure, and an earlier series for the symbol stays in
// place.
QCoro::Task<> FavoritesScreenController::runSparkline(QString symbol, int generation)
{
    QPointer<FavoritesScreenController> self(this);
    const Answer answer = co_await endpoints::intradayChart(*_api, symbol, QStringLiteral("1D"));
    if (!self || generation != _loadGeneration)
        co_return;
    _sparks.insert(symbol, SparkSeries::fromJson(answer));
    Q_EMIT changed();
}

void FavoritesScreenController::toggleStar(const Stock &stock)
{
    const QString symbol = stock.symbol();
    // The store's pending changes count here, so a star is also locked while a change made
    // elsewhere is on its way.
    if (isStarPending(symbol) || !_api)
        return;
    // Marked before the request is sent, because favoriteSaved() uses this set to tell the page's
    // own changes from others.
    _pendingStars.insert(symbol);
    spawn(this, runToggleStar(stock, !isStarred(symbol)), ignoreFailure);
}

QCoro::Task<> FavoritesScreenController::runToggleStar(Stock stock, bool add)
{
    QPointer<FavoritesScreenController> self(this);
    const std::optional<QString> refusal = co_await _favorites.setFavorite(stock, add);
    if (!self)
        co_return;
    _pendingStars.remove(stock.symbol());
    if (refusal)
        Q_EMIT starFailed(*refusal);
}

// A change made on this page does not reload, so a stock un-starred here stays listed with an
// empty star and can be starred again. A change from elsewhere reloads the list.
void FavoritesScreenController::favoriteSaved(const QString &symbol)
{
    if (!_pendingStars.contains(symbol))
        load();
}

void FavoritesScreenController::setSort(FavoritesSort sort)
{
    if (sort == _sort)
        return;
    _sort = sort;
    Q_EMIT changed();
}

QList<Stock> FavoritesScreenController::listed() const
{
    QList<Stock> listed = _stocks;
    const QStringList loaded = stockSymbols(_stocks);
    for (const Stock &added : _favorites.pendingAdds()) {
        // Skips a pending stock that the load already brought: loaded AAPL, MSFT with pending
        // MSFT, NVDA lists AAPL, MSFT, NVDA.
        if (!loaded.contains(added.symbol()))
            listed.append(added);
    }
    return listed;
}

bool FavoritesScreenController::isStarred(const QString &symbol) const
{
    // A change on its way decides first, then what the store knows. A symbol the store knows
    // nothing about counts as starred, since it comes from the favourites list.
    return _favorites.pendingChange(symbol).value_or(_favorites.isFavorite(symbol).value_or(true));
}

bool FavoritesScreenController::isStarPending(const QString &symbol) const
{
    return _favorites.pendingChange(symbol).has_value();
}

QSet<QString> FavoritesScreenController::unstarred() const
{
    QSet<QString> empty;
    for (const Stock &stock : listed()) {
        if (!isStarred(stock.symbol()))
            empty.insert(stock.symbol());
    }
    return empty;
}

QList<Stock> FavoritesScreenController::starred() const
{
    QList<Stock> kept;
    for (const Stock &stock : listed()) {
        if (isStarred(stock.symbol()))
            kept.append(stock);
    }
    return kept;
}

QList<Stock> FavoritesScreenController::sortedStocks() const
{
    // The qualifier is needed: inside the class, the member of the same name hides the free
    // function.
    return orvex::sortedStocks(listed(), _sort);
}

QString FavoritesScreenController::quoteStatus() const
{
    return quoteStatusText(_quoteWarning, _asOf, _feed->isStarted(), _feed->state());
}

void FavoritesScreenController::liveQuotesChanged()
{
    const QuoteFeedState state = _feed->state();
    QList<Stock> updated = withLiveQuotes(_stocks, *_feed);
    const bool quotesChanged = quotesDiffer(updated, _stocks);
    // _lastFeedState starts empty and equals no state, so the first report gets through even
    // without new prices.
    if (!quotesChanged && state == _lastFeedState)
        return;
    _stocks = updated;
    _lastFeedState = state;
    if (quotesChanged) {
        // Live quotes are stamped with the API clock's current time in UTC. A change of feed state
        // alone keeps the old time and any warning.
        _asOf = _api ? _api->clock().now().toUTC().toString(Qt::ISODateWithMs) : _asOf;
        _quoteWarning.reset();
    }
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_favorites_screen_controller.cpp"
