/*
 * Loads and holds the state of one commodity contract page and emits changed whenever that state
 * moves. The constructor starts separate loads for the quote, the favorite flag, the positioning
 * and the seasonality, and a poller repeats the quote load. Each load is a coroutine that can
 * outlive both the object and its own relevance, so after waiting it checks that the controller
 * still exists. The quote, positioning and seasonality loads also compare a generation number, so
 * that only the latest request may write. The accessors derive the category, the complex and the
 * related contracts from the quote and the last list received.
 */
#include "app/markets/commodities/contract/commodity_detail_controller.h"

#include "app/core/api_failure_status.h"
#include "app/core/endpoints/favorites_endpoints.h"
#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/json_read.h"
#include "app/core/market_aware_poller.h"
#include "app/core/orvex_api.h"
#include "app/shared/favorites_store.h"
#include "base/task_runner.h"

#include <QHash>
#include <QPointer>

#include <cmath>

namespace orvex {

namespace {

using std::chrono::seconds;
// Age in milliseconds at which a stashed answer is refused: one of 14999 ms is still used, one of
// 15000 is not.
constexpr qint64 kProbeLifeMs = 15000;

struct ProbeRecord {
    QDateTime at;
    boost::json::object data;
    QString symbol;
};

// One record per client, gone with the client.
QHash<const OrvexApi *, ProbeRecord> &probeStash()
{
    static QHash<const OrvexApi *, ProbeRecord> stash;
    return stash;
}

// Applied both when storing and when taking, so " gc " and "GC" name the same record.
QString normalised(const QString &symbol)
{
    return symbol.trimmed().toUpper();
}

// Turns any failure into an empty result, because the list is an extra: the quote must still be
// shown when it can't be fetched.
QCoro::Task<std::optional<CommoditiesSnapshot>> fetchList(OrvexApi &api)
{
    try {
        auto fetch = endpoints::commodities(api, {.background = true});
        const boost::json::object answer = co_await fetch;
        co_return CommoditiesSnapshot::fromJson(answer);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Stands in for fetchList with the same task type, so runLoad can await one variable whether or
// not it asked for the list.
QCoro::Task<std::optional<CommoditiesSnapshot>> noList()
{
    co_return std::nullopt;
}

// Whether the quote answered, and its volume when finite and above 0.
QCoro::Task<std::pair<bool, std::optional<double>>> fetchVolume(OrvexApi &api, QString symbol)
{
    try {
        auto fetch = endpoints::quote(api, symbol);
        const boost::json::object answer = co_await fetch;
        const std::optional<double> volume = json::number(answer.if_contains("volume"));
        co_return std::pair {true, volume && *volume > 0 ? volume : std::nullopt};
    } catch (...) {
        co_return std::pair {false, std::optional<double>()};
    }
}

} // namespace

// Keeps a detail answer already fetched so that the page's first load can use it instead of asking
// again. A later call for the same client overwrites the earlier record, whatever its symbol.
void stashCommodityProbe(OrvexApi &api, const QString &symbol, const boost::json::object &answer)
{
    // The map is keyed by address, so a record must go with its client; a new client at the same
    // address would otherwise find it. The handler keeps only the address and never uses the
    // object behind it.
    if (!probeStash().contains(&api))
        QObject::connect(&api, &QObject::destroyed, [key = &api] { probeStash().remove(key); });
    probeStash().insert(&api, {api.clock().now(), answer, normalised(symbol)});
}

// A record can be taken once. It is removed before the checks, so asking for another symbol, or
// asking too late, discards it as well.
std::optional<boost::json::object> takeCommodityProbe(OrvexApi &api, const QString &symbol)
{
    const auto found = probeStash().constFind(&api);
    if (found == probeStash().constEnd())
        return std::nullopt;
    const ProbeRecord record = *found;
    probeStash().remove(&api);
    if (record.symbol != normalised(symbol) || record.at.msecsTo(api.clock().now()) >= kProbeLifeMs)
        return std::nullopt;
    return record.data;
}

// The first load starts here whatever timersAllowed says; that flag governs only the repeated
// polling. The poller's callback passes true, which lets run skip a round.
CommodityDetailController::CommodityDetailController(OrvexApi &api,
    MarketStatusSource &marketStatus, FavoritesStore &favorites, Inputs inputs, bool timersAllowed,
    QObject *parent)
    : QObject(parent),
      _api(api),
      _favorites(favorites),
      _inputs(std::move(inputs)),
      _symbol(_inputs.stock.symbol()),
      _favorite(_inputs.initialFavorite),
      _poller(std::make_unique<MarketAwarePoller>(
          marketStatus, [this] { run(true); }, seconds(3), seconds(60)))
{
    run();
    if (signedIn())
        spawn(this, runFavoriteLookup(), ignoreFailure);
    loadCot();
    loadSeasonality();
    if (timersAllowed)
        _poller->start();
}

CommodityDetailController::~CommodityDetailController() = default;

bool CommodityDetailController::signedIn() const
{
    return _api.user() != nullptr;
}

bool CommodityDetailController::polling() const
{
    return _poller->isRunning();
}

// The quote's own category wins. The list is searched only when the quote is absent or has none,
// and the result is empty when neither knows it.
QString CommodityDetailController::category() const
{
    if (_quote && !_quote->category.isEmpty())
        return _quote->category;
    for (const SiblingEntry &entry : _list)
        if (entry.quote.symbol == _symbol)
            return entry.category;
    return {};
}

std::optional<CommodityQuote> CommodityDetailController::listQuote(const QString &symbol) const
{
    for (const SiblingEntry &entry : _list)
        if (entry.quote.symbol == symbol)
            return entry.quote;
    return std::nullopt;
}

// Returns the contracts to compare with, or nothing until both quote and list are there and the
// category is one of the known complexes.
std::optional<QList<CommodityQuote>> CommodityDetailController::complexSet() const
{
    const QString complex = category();
    if (!_quote || !_listLoaded || !commodityComplexes().contains(complex))
        return std::nullopt;
    QList<CommodityQuote> set;
    bool own = false;
    for (const SiblingEntry &entry : _list) {
        // Micro contracts are left out, and that includes the open one if it is a micro. It then
        // never sets own and is added after the loop, so the set always contains the open
        // contract.
        if (entry.category != complex || isMicroContract(entry.quote.symbol))
            continue;
        own = own || entry.quote.symbol == _symbol;
        // Uses the detail quote in place of the list's entry for the same symbol, so the page
        // doesn't show two different figures for one contract.
        set.append(entry.quote.symbol == _symbol ? *_quote : entry.quote);
    }
    if (!own)
        set.append(*_quote);
    return set;
}

std::optional<RelatedContracts> CommodityDetailController::related() const
{
    return _listLoaded ? relatedContracts(_symbol) : std::nullopt;
}

QStringList CommodityDetailController::compareCandidates() const
{
    if (!_listLoaded)
        return {};
    QStringList extra;
    for (const CommodityQuote &quote : complexSet().value_or(QList<CommodityQuote> {}))
        extra.append(quote.symbol);
    QStringList available;
    for (const SiblingEntry &entry : _list)
        available.append(entry.quote.symbol);
    return orvex::compareCandidates(_symbol, extra, available);
}

// Before the first quote the category may be unknown, so the list is always fetched then. Later it
// is fetched only if the complex or the related contracts can make use of it.
bool CommodityDetailController::needsList() const
{
    return !_quote || commodityComplexes().contains(category()) || relatedContracts(_symbol);
}

void CommodityDetailController::run(bool poll)
{
    // A poll gives way to any load still running and does nothing before the first quote. A direct
    // call is never skipped and overtakes what is running.
    if (poll && (_inFlight > 0 || !_quote))
        return;
    // Makes earlier loads stale: if a second call takes token 2 while the first still waits, the
    // answer carrying token 1 is dropped.
    const int token = ++_generation;
    _inFlight += 1;
    // Clears the old error and announces it before the new request starts, so a retry doesn't
    // leave the failure on show while it waits.
    if (!_quote && _error) {
        _error.reset();
        _errorStatus.reset();
        Q_EMIT changed();
    }
    spawn(this, runLoad(poll, token), ignoreFailure);
}

QCoro::Task<> CommodityDetailController::runLoad(bool poll, int token)
{
    const QPointer<CommodityDetailController> alive(this);
    OrvexApi &api = _api;
    const QString symbol = _symbol;
    std::optional<boost::json::object> probe;
    // Only a first, direct load may use the stashed answer; a poll is meant to bring newer
    // figures.
    if (!poll && !_quote)
        probe = takeCommodityProbe(api, symbol);
    // Both tasks start running when created, so the list and the volume load alongside the detail
    // request. They are awaited only after it.
    auto list = needsList() ? fetchList(api) : noList();
    auto volume = fetchVolume(api, symbol);
    std::optional<CommodityQuote> fresh;
    std::exception_ptr failure;
    try {
        if (!probe) {
            auto detail = endpoints::commodityDetail(api, symbol);
            probe = co_await detail;
        }
        fresh = CommodityQuote::fromJson(*probe);
    } catch (...) {
        // The exception is kept rather than handled here, because the two running tasks still have
        // to be awaited below.
        failure = std::current_exception();
    }
    const std::optional<CommoditiesSnapshot> snapshot = co_await list;
    const std::pair<bool, std::optional<double>> volumeRead = co_await volume;
    if (!alive)
        co_return;
    // Counted down before the token check, so that an overtaken load is released too. Otherwise
    // the count would stay above 0 and every later poll would be skipped.
    _inFlight -= 1;
    if (token != _generation)
        co_return;
    if (!fresh) {
        // Once a quote is shown, failures leave the page as it is.
        if (!_quote) {
            _error = failureText(failure);
            _errorStatus = apiFailureStatus(failure);
            Q_EMIT changed();
        }
        co_return;
    }
    _quote = fresh;
    _error.reset();
    _errorStatus.reset();
    // A list that failed or wasn't asked for leaves the previous one in place, so the complex and
    // related cards don't vanish over one missed fetch.
    if (snapshot) {
        _listLoaded = true;
        _listAsOf = snapshot->asOf;
        _list.clear();
        for (const CommodityCategory &category : snapshot->categories)
            for (const CommodityQuote &quote : category.commodities)
                _list.append({category.name, quote});
    }
    // An answer without a usable volume clears the old figure, while a failed request keeps it.
    if (volumeRead.first)
        _volume = volumeRead.second;
    Q_EMIT changed();
}

// Serves both the first load and a retry. The status is announced only when it changes, but a new
// request starts each time and makes the earlier one stale.
void CommodityDetailController::loadCot()
{
    const int token = ++_cotGeneration;
    if (_cotStatus != CotStatus::loading) {
        _cotStatus = CotStatus::loading;
        Q_EMIT changed();
    }
    spawn(this, runCot(token), ignoreFailure);
}

QCoro::Task<> CommodityDetailController::runCot(int token)
{
    const QPointer<CommodityDetailController> alive(this);
    std::optional<CommodityPositioning> read;
    std::optional<int> status;
    try {
        auto fetch = endpoints::commodityCot(_api, _symbol);
        const boost::json::object answer = co_await fetch;
        read = CommodityPositioning::fromJson(answer);
    } catch (...) {
        status = apiFailureStatus(std::current_exception());
    }
    if (!alive || token != _cotGeneration)
        co_return;
    // Assigned on failure too, which empties it, so a failed reload doesn't leave old positioning
    // beside an unavailable status.
    _cot = read;
    // Not found hides the card; any other failure offers a retry.
    _cotStatus = read   ? std::optional(CotStatus::ready)
        : status == 404 ? std::nullopt
                        : std::optional(CotStatus::unavailable);
    Q_EMIT changed();
}

void CommodityDetailController::loadSeasonality()
{
    const int token = ++_seasonalityGeneration;
    if (_seasonalityStatus != SeasonalityStatus::loading) {
        _seasonalityStatus = SeasonalityStatus::loading;
        Q_EMIT changed();
    }
    spawn(this, runSeasonality(token), ignoreFailure);
}

// Unlike the positioning load, a successful answer can also end without a status: one marked as
// not available hides the card just as a 404 does.
QCoro::Task<> CommodityDetailController::runSeasonality(int token)
{
    const QPointer<CommodityDetailController> alive(this);
    std::optional<CommoditySeasonality> read;
    std::optional<int> status;
    try {
        auto fetch = endpoints::commoditySeasonality(_api, _symbol);
        const boost::json::object answer = co_await fetch;
        read = CommoditySeasonality::fromJson(answer);
    } catch (...) {
        status = apiFailureStatus(std::current_exception());
    }
    if (!alive || token != _seasonalityGeneration)
        co_return;
    if (read) {
        // An answer that is not available hides the card.
        _seasonality = read->available ? read : std::nullopt;
        _seasonalityStatus
            = read->available ? std::optional(SeasonalityStatus::ready) : std::nullopt;
    } else {
        _seasonality.reset();
        _seasonalityStatus
            = status == 404 ? std::nullopt : std::optional(SeasonalityStatus::unavailable);
    }
    Q_EMIT changed();
}

// A second call while one is running is ignored. The touched flag is never reset, so a slow
// startup lookup can't overwrite what the user has chosen.
void CommodityDetailController::toggleFavorite()
{
    if (_favoriteBusy)
        return;
    _favoriteTouched = true;
    _favoriteBusy = true;
    Q_EMIT changed();
    spawn(this, runToggle(), ignoreFailure);
}

QCoro::Task<> CommodityDetailController::runToggle()
{
    const QPointer<CommodityDetailController> alive(this);
    // The wanted state is fixed before waiting, and _favorite changes only once the store has
    // accepted it. A refusal or an exception leaves the flag as it was and shows its text instead.
    const bool wanted = !_favorite;
    const Stock stock = _inputs.stock.copyWith(
        {.price = _quote ? _quote->price : std::nullopt, .kind = StockKind::commodity});
    std::optional<QString> refusal;
    try {
        auto change = _favorites.setFavorite(stock, wanted);
        refusal = co_await change;
    } catch (...) {
        refusal = failureText(std::current_exception());
    }
    if (!alive)
        co_return;
    if (!refusal) {
        _favorite = wanted;
        if (_inputs.onFavoritesChanged)
            _inputs.onFavoritesChanged();
        if (_inputs.showMessage)
            _inputs.showMessage(_symbol
                    + (wanted ? QStringLiteral(" added to Favorites")
                              : QStringLiteral(" removed from Favorites")),
                2000);
    } else if (_inputs.showMessage) {
        _inputs.showMessage(*refusal, 4000);
    }
    _favoriteBusy = false;
    Q_EMIT changed();
}

// Corrects the flag the caller supplied once the stored favorites arrive. Symbols are compared in
// upper case, and entries that aren't objects are passed over.
QCoro::Task<> CommodityDetailController::runFavoriteLookup()
{
    const QPointer<CommodityDetailController> alive(this);
    try {
        auto fetch = endpoints::favorites(_api);
        const boost::json::object answer = co_await fetch;
        if (!alive || _favoriteTouched)
            co_return;
        bool found = false;
        if (const boost::json::value *items = answer.if_contains("items");
            items && items->is_array())
            for (const boost::json::value &item : items->get_array())
                if (item.is_object())
                    found = found
                        || lenientText(item.get_object().if_contains("symbol"), {}).toUpper()
                            == _symbol.toUpper();
        if (found != _favorite) {
            _favorite = found;
            Q_EMIT changed();
        }
    } catch (...) {
        // The toggle keeps the caller's knowledge.
    }
}

void CommodityDetailController::setOverlays(const ChartOverlayPrefs::Changes &changes)
{
    _overlays = _overlays.copyWith(changes);
    Q_EMIT changed();
}

// An empty symbol clears the comparison. A symbol already present, or a fourth one, returns early
// without emitting changed, so the chart isn't rebuilt for nothing.
void CommodityDetailController::compare(const QString &symbol)
{
    QStringList symbols = _overlays.compareSymbols;
    if (symbol.isEmpty())
        symbols.clear();
    else if (!symbols.contains(symbol) && symbols.size() < 3)
        symbols.append(symbol);
    else
        return;
    setOverlays({.compareSymbols = symbols});
}

} // namespace orvex

#include "moc_commodity_detail_controller.cpp"
