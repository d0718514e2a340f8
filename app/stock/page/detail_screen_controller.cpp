/*
 * Holds the state behind one stock page and announces changes through a signal without payload, so
 * a listener re-reads what it needs. A load raises the token and runs the overview, the quote and,
 * for symbols that look like commodities, a probe side by side; answers may come in any order, and
 * isCurrentLoad rules out those of an earlier load. Between loads the live feed or its poll
 * replaces the quote values. The coroutines keep a QPointer to the controller, since it may be
 * destroyed while they wait.
 */
#include "app/stock/page/detail_screen_controller.h"

#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_feed.h"
#include "app/shared/favorites_store.h"
#include "base/task_runner.h"

namespace orvex {

OrvexApi &DetailScreenController::api() const
{
    return *_api;
}

namespace {

// Price, change, percent and volume: shown together from one answer, so that a percent the
// answer lacks is never one of an older quote.
struct QuoteValues {
    std::optional<double> price;
    std::optional<double> change;
    std::optional<double> changePercent;
    std::optional<double> volume;

    static QuoteValues of(const Stock &stock)
    {
        return {stock.price(), stock.change(), stock.changePercent(), stock.volume()};
    }
    bool any() const { return price || change || changePercent || volume; }
    bool operator==(const QuoteValues &) const = default;

    // Replaces all four values, absent ones included, and keeps the symbol, name, image and kind;
    // a missing percent thus clears the old one.
    Stock shownOn(const Stock &stock) const
    {
        return Stock(Stock::Fields {
            .symbol = stock.symbol(),
            .name = stock.name(),
            .price = price,
            .change = change,
            .changePercent = changePercent,
            .imageUrl = stock.imageUrl(),
            .volume = volume,
            .kind = stock.kind(),
        });
    }
};

// The percent under the first present of `percentKeys`, else the change over the answer's own
// previous close.
QuoteValues quoteValues(
    const json::Object &answer, std::initializer_list<std::string_view> percentKeys)
{
    QuoteValues values {json::number(answer, "price"), json::number(answer, "change"),
        firstNumber(answer, percentKeys), json::number(answer, "volume")};
    const std::optional<double> previousClose = json::number(answer, "previous_close");
    // Computed only when the answer gives no percent: a change of 2 on a previous close of 50
    // gives 2 / 50 * 100 = 4. A close that is absent, zero or negative leaves the percent empty.
    if (!values.changePercent && values.change && previousClose && *previousClose > 0)
        values.changePercent = *values.change / *previousClose * 100;
    return values;
}

QString valueText(const json::Value &value)
{
    if (value.is_string())
        return json::toQString(value.get_string());
    return QString::fromStdString(boost::json::serialize(value));
}

// The overview answer read strictly: a key of the wrong type fails the load.
struct OverviewAnswer {
    json::Object data;
    std::optional<QString> status;
    std::optional<QString> asOf;
    std::optional<QString> companyName;
    std::optional<QString> image;
    std::optional<bool> isFavorite;
};

OverviewAnswer readOverview(const json::Object &answer)
{
    OverviewAnswer read;
    // Missing or null data leaves read.data empty, so the fields below have nothing to read;
    // another type throws, which runLoad's catch turns into the error text.
    if (const json::Value *data = json::find(answer, "data"); data && !data->is_null()) {
        if (!data->is_object())
            throw json::JsonTypeError("data", "object");
        read.data = data->get_object();
    }
    read.status = json::text(answer, "status");
    const std::optional<QString> source = json::text(answer, "source_timestamp");
    const std::optional<QString> asOf = json::text(answer, "as_of");
    read.asOf = source ? source : asOf;
    read.companyName = json::text(read.data, "company_name");
    read.image = json::text(read.data, "image");
    read.isFavorite = json::boolean(read.data, "is_favorite");
    return read;
}

} // namespace

DetailScreenController::DetailScreenController(
    OrvexApi &api, DetailScreenInputs inputs, QObject *parent)
    : QObject(parent), _api(&api), _inputs(std::move(inputs)), _stock(_inputs.stock)
{
    followFavorites();
}

DetailScreenController::~DetailScreenController() = default;

void DetailScreenController::start()
{
    spawn(this, loadPanelSections(), [](std::exception_ptr) {});
    load();
    buildFeed();
}

bool DetailScreenController::isCurrentLoad(const QString &symbol, int token) const
{
    // The token marks the latest load; the symbol also rules out answers while update has stored
    // new inputs but not yet called load.
    return token == _loadToken && _inputs.stock.symbol() == symbol;
}

void DetailScreenController::load()
{
    const QString symbol = _inputs.stock.symbol();
    // Makes the answers of all earlier loads stale; nothing is cancelled, they are dropped on
    // arrival.
    const int token = ++_loadToken;
    _redirected = false;
    spawn(this, runLoad(symbol, token), [](std::exception_ptr) {});
}

QCoro::Task<> DetailScreenController::runLoad(QString symbol, int token)
{
    QPointer<DetailScreenController> self(this);
    const std::optional<StockKind> kind = _inputs.stock.kind();
    // Only a page opened as a stock, or without a kind, is probed; one opened as a fund keeps its
    // page.
    if ((!kind || *kind == StockKind::stock) && looksLikeCommoditySymbol(symbol))
        spawn(this, probeCommodity(symbol, token), [](std::exception_ptr) {});
    const int favoriteEdits = FavoritesStore::of(*_api).edits();
    _loading = true;
    _error.reset();
    _quoteWarning.reset();
    Q_EMIT changed();
    // Runs beside the overview request below, and either may answer first; a failure here becomes
    // the quote warning, not the load's error.
    spawn(this, refreshQuote(symbol, token, true), [](std::exception_ptr) {});
    try {
        const json::Object answer = co_await endpoints::overview(*_api, symbol);
        if (!self || !isCurrentLoad(symbol, token) || _redirected) {
            if (self)
                finishLoad(symbol, token);
            co_return;
        }
        OverviewAnswer read = readOverview(answer);
        const std::optional<StockKind> reported = stockKindFromJson(read.data);
        const bool openedAsFund = kind == StockKind::etf || kind == StockKind::fund;
        // A page opened as a stock that turns out to be an ETF or fund is handed over, and the
        // answer is not stored here. One opened as ETF or fund stays, even if the other of the two
        // is reported, so a reopened page does not hand over again.
        if (!openedAsFund && (reported == StockKind::etf || reported == StockKind::fund)) {
            if (_inputs.onKindResolved)
                _inputs.onKindResolved(*reported);
            {
                if (self)
                    finishLoad(symbol, token);
                co_return;
            }
        }
        _overviewStatus = read.status.value_or(QStringLiteral("unavailable"));
        _asOf = read.asOf;
        if (read.isFavorite)
            FavoritesStore::of(*_api).learn(symbol, *read.isFavorite, favoriteEdits);
        // A quote already shown (the quote answer's or the opening row's) stays whole; the kind
        // the page was opened with stays too.
        const QuoteValues shown = QuoteValues::of(_stock);
        const QuoteValues quote
            = shown.any() ? shown : quoteValues(read.data, {"change_percentage"});
        _stock = quote.shownOn(Stock(Stock::Fields {
            .symbol = symbol,
            .name = read.companyName.value_or(_inputs.stock.name()),
            .imageUrl = read.image ? read.image : _inputs.stock.imageUrl(),
            .kind = _inputs.stock.kind(),
        }));
        _overviewData = std::move(read.data);
    } catch (...) {
        // The overview data of an earlier load is not cleared, so a failed refresh sets the error
        // and keeps the old content.
        if (self && isCurrentLoad(symbol, token) && !_redirected)
            _error = failureText(std::current_exception());
    }
    if (self)
        finishLoad(symbol, token);
}

void DetailScreenController::finishLoad(const QString &symbol, int token)
{
    // A stale load must not end the loading state of a newer one, and after a redirect
    // probeCommodity ends it itself.
    if (!isCurrentLoad(symbol, token) || _redirected)
        return;
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> DetailScreenController::refreshQuote(QString symbol, int token, bool reportFailure)
{
    QPointer<DetailScreenController> self(this);
    _quoteRefreshing = true;
    try {
        const json::Object answer = co_await endpoints::quote(*_api, symbol);
        // A stale answer leaves _quoteRefreshing alone, because the flag by then belongs to the
        // newer load's request.
        if (!self || !isCurrentLoad(symbol, token))
            co_return;
        if (const json::Value *warning = json::find(answer, "warning");
            warning && !warning->is_null()) {
            // Polls pass reportFailure as false: their warnings and failures leave the page as it
            // is, and only the request of a load shows them.
            if (reportFailure) {
                _quoteWarning = valueText(*warning);
                Q_EMIT changed();
            }
        } else {
            const QuoteValues values = quoteValues(answer, {"changePercent", "change_percentage"});
            // Equal values cause no signal unless a warning is up, which an answer without one has
            // to clear.
            if ((values.any() && values != QuoteValues::of(_stock)) || _quoteWarning) {
                _stock = values.shownOn(_stock);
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
        _quoteRefreshing = false;
}

QCoro::Task<> DetailScreenController::probeCommodity(QString symbol, int token)
{
    QPointer<DetailScreenController> self(this);
    try {
        const json::Object answer = co_await endpoints::commodityDetail(*_api, symbol);
        const QString answered = json::text(answer, "symbol").value_or(QString());
        // Compared without case or outer spaces, so " abc" matches "ABC"; an answer for another
        // symbol ends the probe without a trace.
        if (answered.trimmed().toUpper() != symbol.trimmed().toUpper())
            co_return;
        if (!self || !isCurrentLoad(symbol, token) || _redirected)
            co_return;
        // Set before the callback, so an overview answer arriving from now on is dropped.
        _redirected = true;
        if (_inputs.onCommodityDetected)
            _inputs.onCommodityDetected(answer);
        if (!self)
            co_return;
        // finishLoad returns early once redirected, so the loading state is ended here.
        _loading = false;
        Q_EMIT changed();
    } catch (...) {
        // A failed probe leaves the stock page in place.
    }
}

void DetailScreenController::buildFeed()
{
    _feed = std::make_unique<QuoteFeed>(
        *_api, [this] { pollQuote(); }, kOpenPollInterval);
    _feed->setSymbols({_inputs.stock.symbol()});
    connect(_feed.get(), &QuoteFeed::changed, this, &DetailScreenController::onLiveQuote);
    _feed->start();
}

void DetailScreenController::pollQuote()
{
    // Keeps polls from piling up: if one is asked for every 1000 ms and an answer takes 2500 ms,
    // those in between are skipped.
    if (_loading || _quoteRefreshing)
        return;
    spawn(this, refreshQuote(_inputs.stock.symbol(), _loadToken, false), [](std::exception_ptr) {});
}

void DetailScreenController::onLiveQuote()
{
    const QuoteFeedState state = _feed->state();
    Stock applied = _stock;
    if (const std::optional<LiveQuote> live = _feed->quote(_stock.symbol()))
        applied = live->applyTo(_stock);
    // Of the stock, only the four quote values count as a change. The feed state is compared too,
    // as feedNotice depends on it; _lastFeedState starts empty, so the first call always emits.
    const bool quoteChanged = QuoteValues::of(applied) != QuoteValues::of(_stock);
    if (!quoteChanged && _lastFeedState == state)
        return;
    _lastFeedState = state;
    if (quoteChanged) {
        _stock = applied;
        _quoteWarning.reset();
    }
    Q_EMIT changed();
}

std::optional<QString> DetailScreenController::feedNotice() const
{
    if (!_feed || !_feed->isStarted())
        return std::nullopt;
    switch (_feed->state()) {
    case QuoteFeedState::reconnecting:
        return QStringLiteral("Reconnecting…");
    case QuoteFeedState::delayed:
        return QStringLiteral("Delayed quotes");
    default:
        return std::nullopt;
    }
}

void DetailScreenController::toggleFavorite()
{
    if (!_api)
        return;
    spawn(this,
        FavoritesStore::of(*_api).flip(_stock, favorite(), this, _inputs.onFavoritesChanged,
            [this](const QString &text, int milliseconds) { Q_EMIT message(text, milliseconds); }),
        [](std::exception_ptr) {});
}

bool DetailScreenController::favorite() const
{
    const std::optional<bool> known
        = _api ? FavoritesStore::of(*_api).isFavorite(_inputs.stock.symbol()) : std::nullopt;
    // Until the store knows the symbol, the value the page was opened with stands.
    return known.value_or(_inputs.initialFavorite);
}

bool DetailScreenController::favoriteSaving() const
{
    return _api && FavoritesStore::of(*_api).pendingChange(_inputs.stock.symbol());
}

void DetailScreenController::followFavorites()
{
    // Dropped first, or after a change of client the old store would go on triggering this
    // controller; on the first call the connection is empty and disconnect does nothing.
    disconnect(_favoritesFollowed);
    if (_api) {
        _favoritesFollowed = connect(&FavoritesStore::of(*_api), &FavoritesStore::changed, this,
            &DetailScreenController::changed);
    }
}

QCoro::Task<> DetailScreenController::loadPanelSections()
{
    if (!_inputs.onAddSectionToPanel)
        co_return;
    QPointer<DetailScreenController> self(this);
    // A later call, or update with a new client, raises the number, and the answer to the earlier
    // request is then ignored.
    const int generation = ++_panelGeneration;
    const json::Object answer = co_await _api->get(QStringLiteral("/api/v1/panels/capabilities"));
    if (!self || generation != _panelGeneration)
        co_return;
    QSet<QString> sections;
    if (const json::Value *list = json::find(answer, "sections"); list && list->is_array()) {
        for (const json::Value &entry : list->get_array()) {
            if (!entry.is_object())
                continue;
            const json::Object &row = entry.get_object();
            const json::Value *id = json::find(row, "section");
            const json::Value *enabled = json::find(row, "enabled");
            // A row counts unless its enabled is exactly false: {"section":"news"} is taken, as is
            // one with a non-boolean enabled; {"section":"news","enabled":false} is not.
            if (id && id->is_string() && !(enabled && enabled->is_bool() && !enabled->get_bool()))
                sections.insert(json::toQString(id->get_string()));
        }
    }
    bool chart = false;
    if (const json::Object *widgets = json::objectAt(answer, "widgets")) {
        if (const json::Object *stockChart = json::objectAt(*widgets, "stock_chart")) {
            const json::Value *enabled = json::find(*stockChart, "enabled");
            chart = !(enabled && enabled->is_bool() && !enabled->get_bool());
        }
    }
    _panelSections = sections;
    _chartPanelEnabled = chart;
    Q_EMIT changed();
}

std::function<void()> DetailScreenController::sectionAction(const QString &sectionId) const
{
    if (!_inputs.onAddSectionToPanel)
        return {};
    // The chart is ruled by its own flag, the other ids by the set; an empty function means there
    // is no action to offer.
    if (sectionId == QLatin1String("chart") ? !_chartPanelEnabled
                                            : !_panelSections.contains(sectionId))
        return {};
    return [add = _inputs.onAddSectionToPanel, sectionId] { add(sectionId); };
}

void DetailScreenController::update(OrvexApi &api, DetailScreenInputs inputs)
{
    const bool clientChanged = &api != _api.data();
    const bool symbolChanged = inputs.stock.symbol() != _inputs.stock.symbol();
    _api = &api;
    _inputs = std::move(inputs);
    if (clientChanged) {
        followFavorites();
        _feed.reset();
        buildFeed();
        // Raised here too, because loadPanelSections returns without raising it when there is no
        // add callback, and the old client's answer must still be dropped.
        ++_panelGeneration;
        _panelSections.clear();
        _chartPanelEnabled = false;
        spawn(this, loadPanelSections(), [](std::exception_ptr) {});
    } else if (symbolChanged) {
        _feed->setSymbols({_inputs.stock.symbol()});
    }
    if (clientChanged || symbolChanged) {
        // The old values are replaced before load, so runLoad cannot take them for a quote already
        // shown and keep them under the new symbol.
        _stock = _inputs.stock;
        _overviewData = {};
        _asOf.reset();
        load();
    }
}

} // namespace orvex

#include "moc_detail_screen_controller.cpp"
