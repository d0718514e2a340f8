/*
 * Keeps the mini panel's list current from three inputs: a full refresh on the 60 s poller, a
 * quote poll that the feed asks for through its callback, and the live quotes that the feed
 * signals. Each path builds a new list, compares it with _stocks through miniStocksDiffer() and
 * stores it through showStocks(), whose changed() tells listeners to read the getters again. The
 * two refreshes are coroutines that can outlive the controller, and a flag for each kind drops a
 * request made while one is running.
 */
#include "app/windows/mini_favorites_controller.h"

#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/live_quote.h"
#include "app/core/market_aware_poller.h"
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_feed.h"
#include "app/core/shared_result.h"
#include "app/favorites/favorites_screen_view.h"
#include "app/windows/mini_favorites_view.h"
#include "base/task_runner.h"

#include <algorithm>

namespace orvex {

namespace {

using Answer = json::Object;

// The stocks with their quotes merged; a "quotes" value or an entry that is not an object fails.
QList<Stock> mergedQuotes(const QList<Stock> &stocks, const Answer &answer)
{
    // A stock without an entry is merged with this empty object instead of being skipped, so the
    // result keeps the length and order of the input.
    static const json::Object kNoQuote;
    const json::Value *quotes = json::find(answer, "quotes");
    // A missing "quotes" key passes and gives every stock the empty quote; only a value of the
    // wrong type throws.
    if (quotes && !quotes->is_object())
        throw json::JsonTypeError("quotes", "object");
    QList<Stock> merged;
    merged.reserve(stocks.size());
    for (const Stock &stock : stocks) {
        const json::Value *entry = quotes
            ? json::find(quotes->get_object(), json::toStdString(stock.symbol()))
            : nullptr;
        if (entry && !entry->is_object())
            throw json::JsonTypeError("quotes", "object");
        merged.append(stock.withQuote(entry ? entry->get_object() : kNoQuote));
    }
    return merged;
}

} // namespace

MiniFavoritesController::MiniFavoritesController(OrvexApi &client, bool sortByChange,
    std::function<void(bool sortByChange)> storeSort, QObject *parent)
    : QObject(parent),
      _client(&client),
      _market(&MarketStatusSource::of(client)),
      _storeSort(std::move(storeSort)),
      _sortByChange(sortByChange)
{
    connect(_market, &MarketStatusSource::changed, this, &MiniFavoritesController::changed);
    // Balanced by release() in the destructor; the source is held through a QPointer and not
    // owned.
    _market->retain();
    _feed = std::make_unique<QuoteFeed>(
        client, [this] { refreshQuotes(); }, kQuotePollOpen);
    connect(_feed.get(), &QuoteFeed::changed, this, &MiniFavoritesController::liveQuotesChanged);
    _feed->start();
    _poller = std::make_unique<MarketAwarePoller>(
        *_market, [this] { refreshSparklines(); }, kSparklineRefresh, kSparklineRefresh);
    _poller->start();
    // The first load does not wait for the poller's interval. If start() has already triggered a
    // refresh, the in-flight flag turns this call into nothing.
    refreshSparklines();
}

MiniFavoritesController::~MiniFavoritesController()
{
    // Disconnected before the reset, because a signal sent while the feed is torn down would reach
    // liveQuotesChanged(), which reads _feed.
    _feed->disconnect(this);
    _feed.reset();
    _poller.reset();
    if (_market) {
        _market->disconnect(this);
        _market->release();
    }
}

void MiniFavoritesController::refreshSparklines()
{
    if (_fullRefreshInFlight || !_client)
        return;
    // Set before the spawn, since the coroutine runs up to its first wait within that call.
    _fullRefreshInFlight = true;
    spawn(this, runFullRefresh(), ignoreFailure);
}

// Requests favourites and quotes side by side, shows the merged list, then fetches one chart per
// stock. A changed list is announced by showStocks() before the charts arrive, so rows need not
// wait for their sparklines; the signal at the end covers the charts, the loading flag and a
// failure.
QCoro::Task<> MiniFavoritesController::runFullRefresh()
{
    // Lives in the coroutine frame, so it can still be read when the controller was deleted during
    // a wait; members may be touched only after it tests non-null.
    QPointer<MiniFavoritesController> self(this);
    OrvexApi &client = *_client;
    auto favorites = SharedResult<Answer>::fromTask(endpoints::favorites(client));
    auto quotes = SharedResult<Answer>::fromTask(endpoints::quotes(client));
    try {
        Answer quotesAnswer;
        try {
            quotesAnswer = co_await quotes;
        } catch (...) {
            // Failed quotes do not fail the refresh: the favourites are still listed, merged with
            // empty quotes. A failed favourites request goes to the outer catch instead.
            quotesAnswer = {{"quotes", json::Object()}};
        }
        const Answer favoritesAnswer = co_await favorites;
        if (!self || !_client)
            co_return;
        QList<Stock> stocks;
        for (const json::Object *item : json::objects(favoritesAnswer, "items"))
            stocks.append(Stock::fromJson(*item));
        // miniStocksDiffer() compares by position, so without a fixed order a reordered answer
        // would count as a change. The unsorted display order is this one too.
        std::stable_sort(stocks.begin(), stocks.end(),
            [](const Stock &a, const Stock &b) { return a.symbol() < b.symbol(); });
        stocks = mergedQuotes(stocks, quotesAnswer);
        if (miniStocksDiffer(stocks, _stocks) || _error) {
            _error.reset();
            showStocks(std::move(stocks));
            _feed->setSymbols(stockSymbols(_stocks));
        }
        QList<std::pair<QString, SharedResult<Answer>>> charts;
        for (const Stock &stock : _stocks)
            charts.append({stock.symbol(),
                SharedResult<Answer>::fromTask(
                    endpoints::intradayChart(client, stock.symbol(), QStringLiteral("1D")))});
        // The requests were all started above, so these waits only collect results and the charts
        // load side by side.
        for (auto &[symbol, chart] : charts) {
            try {
                const Answer answer = co_await chart;
                if (self && _client)
                    _sparks.insert(symbol, SparkSeries::fromJson(answer));
            } catch (...) {
                // One sparkline failing keeps its previous series.
            }
        }
        if (!self)
            co_return;
        const QStringList listed = stockSymbols(_stocks);
        // Series of stocks that left the favourites would otherwise stay in the hash.
        _sparks.removeIf([&listed](const auto &entry) { return !listed.contains(entry.key()); });
    } catch (...) {
        if (self && _client)
            _error = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a failed first load also ends the loading state
    // and lets the next poll try again.
    _fullRefreshInFlight = false;
    _loading = false;
    Q_EMIT changed();
}

void MiniFavoritesController::refreshQuotes()
{
    // With no stocks there is nothing to merge quotes into, so polls before the first loaded list
    // send no request.
    if (_quotesInFlight || _stocks.isEmpty() || !_client)
        return;
    _quotesInFlight = true;
    spawn(this, runQuoteRefresh(), ignoreFailure);
}

QCoro::Task<> MiniFavoritesController::runQuoteRefresh()
{
    QPointer<MiniFavoritesController> self(this);
    try {
        const Answer answer = co_await endpoints::quotes(*_client);
        if (!self)
            co_return;
        // Merges into the list as it is after the wait, so a full refresh that finished in the
        // meantime is not undone.
        QList<Stock> merged = mergedQuotes(_stocks, answer);
        if (miniStocksDiffer(merged, _stocks)) {
            _error.reset();
            showStocks(std::move(merged));
        } else if (_error) {
            // Equal quotes still show that the request worked, so a standing error is cleared and
            // announced.
            _error.reset();
            Q_EMIT changed();
        }
    } catch (...) {
        // Only the first failure in a row is stored and signalled; later ones keep the standing
        // text and stay silent.
        if (self && !_error) {
            _error = failureText(std::current_exception());
            Q_EMIT changed();
        }
    }
    if (self)
        _quotesInFlight = false;
}

void MiniFavoritesController::liveQuotesChanged()
{
    const QuoteFeedState state = _feed->state();
    QList<Stock> updated = withLiveQuotes(_stocks, *_feed);
    const bool stockChanged = miniStocksDiffer(updated, _stocks);
    // The feed state counts as well because footerStatus() shows it: a switch to delayed with
    // equal quotes must still emit. _lastFeedState starts empty, so the first call always passes.
    if (!stockChanged && state == _lastFeedState)
        return;
    _lastFeedState = state;
    if (stockChanged)
        _error.reset();
    showStocks(std::move(updated));
}

void MiniFavoritesController::showStocks(QList<Stock> stocks)
{
    _stocks = std::move(stocks);
    Q_EMIT changed();
}

void MiniFavoritesController::toggleSort()
{
    _sortByChange = !_sortByChange;
    Q_EMIT changed();
    // Without a store function the choice lasts only as long as this controller.
    if (_storeSort)
        _storeSort(_sortByChange);
}

QList<Stock> MiniFavoritesController::orderedStocks() const
{
    return orderedMiniStocks(_stocks, _sortByChange);
}

bool MiniFavoritesController::marketOpen() const
{
    return _market && _market->marketOpen().value_or(false);
}

QString MiniFavoritesController::footerStatus() const
{
    // The clock belongs to the client, so once the client is gone an invalid QDateTime stands in
    // for the time.
    return miniFooterStatus(_feed->state(), _market ? _market->status() : std::nullopt,
        _client ? _client->clock().now() : QDateTime());
}

} // namespace orvex

#include "moc_mini_favorites_controller.cpp"
