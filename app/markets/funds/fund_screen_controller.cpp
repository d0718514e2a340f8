/*
 * Keeps one fund page's data current by running three kinds of request as coroutines: the
 * overview, the quote and further pages of holdings. load() raises _loadToken, and each request
 * carries the symbol and token it started with, so an answer that arrives after a newer load() is
 * dropped. Between loads the poller calls pollQuote(), which refreshes the numbers quietly.
 * Results and failures go into members first, and changed() then tells the page to read them
 * again. The favourite flag is held in the shared FavoritesStore, not here.
 */
#include "app/markets/funds/fund_screen_controller.h"

#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/market_aware_poller.h"
#include "app/core/orvex_api.h"
#include "app/models/reading_rules.h"
#include "app/shared/favorites_store.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

// The constructor hands the poller the open-market interval first: one second while open, one
// minute while closed.
constexpr Millis kFundQuoteOpen {1000};
constexpr Millis kFundQuoteClosed {60000};

// The load coroutines turn their own request failures into _error, _quoteWarning or
// _holdingsError, so this handler has nothing to show.
void ignoreFundFailure(std::exception_ptr)
{
}

QString warningText(const json::Value &value)
{
    // A JSON string is shown without its quotes; another kind of value is shown as JSON text, so
    // the object {"code":1} still gives a readable warning.
    return value.is_string() ? json::toQString(value.get_string())
                             : QString::fromStdString(boost::json::serialize(value));
}

// Whether `read` holds a value other than `shown`.
bool differs(std::optional<double> read, std::optional<double> shown)
{
    // A field missing from the answer doesn't count as a change, but a number where nothing was
    // shown does: 10 against an empty value differs, an empty value against 10 does not.
    return read && read != shown;
}

} // namespace

FundScreenController::FundScreenController(
    OrvexApi &api, MarketStatusSource &marketStatus, FundScreenInputs inputs, QObject *parent)
    : QObject(parent),
      _api(api),
      _inputs(std::move(inputs)),
      _stock(_inputs.stock),
      _poller(new MarketAwarePoller(
          marketStatus, [this] { pollQuote(); }, kFundQuoteOpen, kFundQuoteClosed, this))
{
    // The star can be changed from elsewhere through the shared store, so its signal is passed on
    // as this page's own.
    connect(
        &FavoritesStore::of(_api), &FavoritesStore::changed, this, &FundScreenController::changed);
}

FundScreenController::~FundScreenController() = default;

bool FundScreenController::favorite() const
{
    // The store's answer wins once it has one, even when it says false; until then the flag the
    // page was opened with is used.
    return FavoritesStore::of(_api).isFavorite(_stock.symbol()).value_or(_inputs.initialFavorite);
}

bool FundScreenController::favoriteSaving() const
{
    return FavoritesStore::of(_api).pendingChange(_stock.symbol()).has_value();
}

bool FundScreenController::isCurrentLoad(const QString &symbol, int token) const
{
    // If load() runs twice, the tokens are 1 and 2, so a late answer holding 1 fails here although
    // its symbol is the same.
    return token == _loadToken && symbol == _inputs.stock.symbol();
}

void FundScreenController::setActive(bool active)
{
    // Repeating the current state must not start or stop the poller again.
    if (active == _active)
        return;
    _active = active;
    syncPoller();
}

void FundScreenController::syncPoller()
{
    if (_active && _inputs.timersAllowed)
        _poller->start();
    else
        _poller->stop();
}

void FundScreenController::load()
{
    // Raised before anything is started, so requests of an earlier load are already stale when the
    // new ones go out.
    const int token = ++_loadToken;
    const QString symbol = _inputs.stock.symbol();
    _loading = true;
    _error.reset();
    _quoteWarning.reset();
    _holdingsError.reset();
    // A holdings request of the earlier load returns without clearing this flag, so it is cleared
    // here; otherwise loadMoreHoldings() would stay blocked.
    _loadingMore = false;
    Q_EMIT changed();
    // The quote and the overview are separate requests, so a failed quote leaves a warning while
    // the overview can still fill the page.
    spawn(this, refreshQuote(symbol, token, true), ignoreFundFailure);
    spawn(this, runLoad(symbol, token), ignoreFundFailure);
}

QCoro::Task<> FundScreenController::runLoad(QString symbol, int token)
{
    // The controller may be destroyed while a request is awaited, so this pointer is checked
    // before members are touched again.
    QPointer<FundScreenController> self(this);
    FavoritesStore &favorites = FavoritesStore::of(_api);
    // Read before the request and given to learn() with the answer, so the store can tell whether
    // the star was edited in the meantime.
    const int edits = favorites.edits();
    try {
        const json::Object answer = co_await endpoints::fundOverview(_api, symbol);
        if (!self || !isCurrentLoad(symbol, token))
            co_return;
        FundOverview overview = FundOverview::fromJson(answer);
        // Only an answer that says so changes the star; silence keeps what the shell knew.
        if (json::find(answer, "favorited"))
            favorites.learn(symbol, overview.favorited, edits);
        const Stock &read = overview.stock;
        // An empty name and a price that is already shown are passed as nullopt, so the overview
        // can't overwrite the quote's fresher price.
        _stock = _stock.copyWith({
            .name = read.name().isEmpty() ? std::nullopt : std::optional(read.name()),
            .price = _stock.price() ? std::nullopt : read.price(),
            .imageUrl = read.imageUrl(),
            .kind = read.kind(),
        });
        _holdings = overview.holdings;
        // Tells the page that its rows were replaced; runLoadMore() appends and leaves the number
        // alone.
        ++_holdingsEpoch;
        _holdingsCount = overview.holdingsCount;
        _overview = std::move(overview);
    } catch (...) {
        if (!self || !isCurrentLoad(symbol, token))
            co_return;
        // A failed reload sets the error but leaves the overview and holdings of the earlier load
        // in place.
        _error = failureText(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> FundScreenController::refreshQuote(QString symbol, int token, bool reportFailure)
{
    QPointer<FundScreenController> self(this);
    // Holds back pollQuote() while a quote is awaited. A stale refresh returns without clearing
    // the flag, which by then belongs to the newer load's refresh.
    _quoteInFlight = true;
    try {
        const json::Object answer = co_await endpoints::quote(_api, symbol);
        if (!self || !isCurrentLoad(symbol, token))
            co_return;
        if (const json::Value *warning = json::find(answer, "warning");
            warning && !warning->is_null()) {
            // An answer with a warning leaves the shown numbers alone. The warning is reported for
            // the first quote of a load, while a poll drops it and tries again at its next tick.
            if (reportFailure) {
                _quoteWarning = warningText(*warning);
                Q_EMIT changed();
            }
        } else {
            const Stock::Changes read {
                .price = json::number(answer, "price"),
                .change = json::number(answer, "change"),
                .changePercent = firstNumber(answer, {"changePercent", "change_percentage"}),
                .volume = json::number(answer, "volume"),
            };
            // Polls can come every second, so changed() is skipped when the numbers are the same.
            // A standing warning still has to be cleared, even by an unchanged quote.
            if (differs(read.price, _stock.price()) || differs(read.change, _stock.change())
                || differs(read.changePercent, _stock.changePercent())
                || differs(read.volume, _stock.volume()) || _quoteWarning) {
                _stock = _stock.copyWith(read);
                _quoteWarning.reset();
                Q_EMIT changed();
            }
        }
    } catch (...) {
        if (self && reportFailure && isCurrentLoad(symbol, token)) {
            _quoteWarning = failureText(std::current_exception());
            Q_EMIT changed();
        }
    }
    if (self && isCurrentLoad(symbol, token))
        _quoteInFlight = false;
}

void FundScreenController::pollQuote()
{
    // load() has already started a quote of its own, and a slow answer must not let requests pile
    // up.
    if (_loading || _quoteInFlight)
        return;
    spawn(this, refreshQuote(_stock.symbol(), _loadToken, false), ignoreFundFailure);
}

void FundScreenController::loadMoreHoldings()
{
    // Two requests at once would start at the same offset and append the same page twice.
    if (_loadingMore)
        return;
    _loadingMore = true;
    _holdingsError.reset();
    Q_EMIT changed();
    spawn(this, runLoadMore(_inputs.stock.symbol(), _loadToken), ignoreFundFailure);
}

QCoro::Task<> FundScreenController::runLoadMore(QString symbol, int token)
{
    QPointer<FundScreenController> self(this);
    // The number of rows held is the next offset: with 50 loaded, the request starts at 50.
    const int offset = int(_holdings.size());
    try {
        const json::Object answer = co_await endpoints::fundHoldings(_api, symbol, offset);
        if (!self || !isCurrentLoad(symbol, token))
            co_return;
        const FundHoldingsPage page = FundHoldingsPage::fromJson(answer);
        _holdings.append(page.holdings);
        _holdingsCount = page.holdingsCount;
    } catch (...) {
        if (!self || !isCurrentLoad(symbol, token))
            co_return;
        // The rows loaded so far stay, so another loadMoreHoldings() clears the error and asks for
        // the same page again.
        _holdingsError = failureText(std::current_exception());
    }
    _loadingMore = false;
    Q_EMIT changed();
}

void FundScreenController::toggleFavorite()
{
    // The store does the change and calls back with text to show, which leaves here as the
    // message() signal.
    spawn(this,
        FavoritesStore::of(_api).flip(_stock, favorite(), this, _inputs.onFavoritesChanged,
            [this](const QString &text, int milliseconds) { Q_EMIT message(text, milliseconds); }),
        ignoreFundFailure);
}

} // namespace orvex

#include "moc_fund_screen_controller.cpp"
