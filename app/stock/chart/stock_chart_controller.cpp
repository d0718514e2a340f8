/*
 * Holds the state behind one price chart and fetches its data. A new range, overlay or comparison
 * changes that state, is stored as a preference unless a recipe is set, and leads to load, whose
 * coroutine shows the prices first and the extra series after them, emitting changed each time.
 * Answers can come late, out of order or after the controller is gone, so the coroutines that
 * fetch symbol data check that the object lives and the answer still applies before storing it.
 * The constructor loads nothing; start does.
 */
#include "app/stock/chart/stock_chart_controller.h"

#include "app/core/endpoints/account_endpoints.h"
#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/models/reading_rules.h"
#include "app/stock/chart/chart_geometry.h"
#include "app/stock/chart/chart_ranges.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

// Each switch once: its preference key and how to read and set it.
struct SwitchRow {
    const char *label;
    const char *key;
    // A pointer to member, used as overlays.*row.field, lets the same row read, set and compare
    // its switch.
    bool ChartOverlayPrefs::*field;
};

// overlaySwitches lists the rows in this order. A switch without a row is ignored by sameAs and
// toggleOverlay, and one that needs data of its own must also be added to wantsIndicators or
// wantsExtraSeries and to runLoad.
constexpr SwitchRow kSwitches[] = {
    {"S&P 500", "chart_show_sp500", &ChartOverlayPrefs::showSp500},
    {"NASDAQ", "chart_show_nasdaq", &ChartOverlayPrefs::showNasdaq},
    {"Volume", "chart_show_volume", &ChartOverlayPrefs::showVolume},
    {"SMA 20", "chart_show_sma_20", &ChartOverlayPrefs::showSma20},
    {"SMA 50", "chart_show_sma_50", &ChartOverlayPrefs::showSma50},
    {"SMA 200", "chart_show_sma_200", &ChartOverlayPrefs::showSma200},
    {"EMA 12/26", "chart_show_ema", &ChartOverlayPrefs::showEma},
    {"WMA 20/50/200", "chart_show_wma", &ChartOverlayPrefs::showWma},
    {"Bollinger 20/2", "chart_show_bollinger", &ChartOverlayPrefs::showBollinger},
};

const SwitchRow *switchOf(const QString &key)
{
    for (const SwitchRow &row : kSwitches) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

// Volume is missing here because runLoad makes no separate request for it.
bool wantsIndicators(const ChartOverlayPrefs &o)
{
    return o.showSma20 || o.showSma50 || o.showSma200 || o.showEma || o.showWma || o.showBollinger;
}

bool wantsExtraSeries(const ChartOverlayPrefs &o)
{
    return o.showSp500 || o.showNasdaq || wantsIndicators(o) || !o.compareSymbols.isEmpty();
}

// Failures of the extra series become empty data.
QCoro::Task<QList<PricePoint>> seriesOrEmpty(QCoro::Task<QList<PricePoint>> request)
{
    // The task is awaited inside the try block on purpose: handing it back unawaited would let its
    // exception surface in the caller, where one failed benchmark would cost the other extra
    // series too.
    try {
        co_return co_await std::move(request);
    } catch (...) {
        co_return QList<PricePoint> {};
    }
}

QCoro::Task<TechnicalIndicatorsData> indicatorsOrEmpty(QCoro::Task<TechnicalIndicatorsData> request)
{
    try {
        co_return co_await std::move(request);
    } catch (...) {
        co_return TechnicalIndicatorsData {};
    }
}

// Gives both branches of a choice in runLoad the same task type, so the result can be awaited
// whether or not anything was requested.
QCoro::Task<QList<PricePoint>> emptySeries()
{
    co_return QList<PricePoint> {};
}

QCoro::Task<TechnicalIndicatorsData> emptyIndicators()
{
    co_return TechnicalIndicatorsData {};
}

// A row needs a text timestamp and a numeric price or it is skipped; a missing volume is kept as
// absent. An answer without a data array gives an empty list, not an error.
QList<PricePoint> intradayPoints(const json::Object &answer)
{
    QList<PricePoint> points;
    const json::Value *data = json::find(answer, "data");
    if (!data || !data->is_array())
        return points;
    for (const json::Value &item : data->get_array()) {
        if (!item.is_object())
            continue;
        const json::Object &row = item.get_object();
        const json::Value *stamp = json::find(row, "timestamp");
        const std::optional<double> price = json::number(row, "price");
        if (!stamp || !stamp->is_string() || !price)
            continue;
        points.append(
            PricePoint(json::toQString(stamp->get_string()), *price, json::number(row, "volume")));
    }
    return points;
}

} // namespace

bool StockChartRecipe::sameAs(const StockChartRecipe &other) const
{
    if (range != other.range)
        return false;
    for (const SwitchRow &row : kSwitches) {
        if (overlays.*row.field != other.overlays.*row.field)
            return false;
    }
    // The order of the symbols counts: "AAA,BBB" and "BBB,AAA" are different recipes, and the
    // position also picks a symbol's colour.
    return overlays.compareSymbols.join(QLatin1Char(','))
        == other.overlays.compareSymbols.join(QLatin1Char(','));
}

const QList<OverlaySwitch> &overlaySwitches()
{
    static const QList<OverlaySwitch> list = [] {
        QList<OverlaySwitch> rows;
        for (const SwitchRow &row : kSwitches)
            rows.append({QString::fromUtf8(row.label), QString::fromLatin1(row.key)});
        return rows;
    }();
    return list;
}

StockChartController::StockChartController(OrvexApi &api, QString symbol,
    std::optional<StockChartRecipe> recipe, ChartRangeMemory memory, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _recipe(std::move(recipe)),
      _memory(std::move(memory))
{
    _range = initialRange();
    if (_recipe)
        _overlays = _recipe->overlays;
}

// The first usable source wins: the recipe, the range remembered for this symbol, the one
// remembered for all symbols, then 1Y. A recipe with an unknown range goes straight to 1Y without
// asking the memory. The memory's functions may be unset, so each is tested before it is called.
QString StockChartController::initialRange() const
{
    if (_recipe)
        return chart::isChartRange(_recipe->range) ? _recipe->range : QStringLiteral("1Y");
    if (_memory.tickerRange) {
        if (const auto remembered = _memory.tickerRange(_symbol);
            remembered && chart::isChartRange(*remembered))
            return *remembered;
    }
    if (_memory.globalRange) {
        if (const auto remembered = _memory.globalRange();
            remembered && chart::isChartRange(*remembered))
            return *remembered;
    }
    return QStringLiteral("1Y");
}

QDate StockChartController::today() const
{
    return _api->clock().now().toLocalTime().date();
}

void StockChartController::start()
{
    spawn(this, initAndLoad(), [](std::exception_ptr) {});
}

QCoro::Task<> StockChartController::initAndLoad()
{
    QPointer<StockChartController> self(this);
    // The prices are requested before the preferences are known, so the chart does not wait for
    // them. A recipe brings its own overlays and ends here.
    load();
    spawn(this, determineAvailability(_symbol), [](std::exception_ptr) {});
    if (_recipe)
        co_return;
    spawn(this, syncTickerRangePreference(_symbol), [](std::exception_ptr) {});
    const ChartOverlayPrefs prefs = co_await endpoints::chartOverlayPreferences(*_api);
    if (!self)
        co_return;
    _overlays = prefs;
    Q_EMIT changed();
    // A second load is needed only when the preferences ask for series the first one did not
    // fetch. Passing true keeps prices that have already arrived on screen.
    if (wantsExtraSeries(prefs))
        load(true);
}

void StockChartController::update(const QString &symbol, std::optional<StockChartRecipe> recipe)
{
    const bool symbolChanged = symbol != _symbol;
    if (recipe) {
        // The comparison must come before _recipe is overwritten; an equal recipe for the same
        // symbol then causes no reload.
        const bool same = _recipe && _recipe->sameAs(*recipe);
        _symbol = symbol;
        _recipe = std::move(recipe);
        if (symbolChanged || !same) {
            _firstDataDate.reset();
            _compare.clear();
            _range = initialRange();
            _overlays = _recipe->overlays;
            load();
            spawn(this, determineAvailability(_symbol), [](std::exception_ptr) {});
        }
        return;
    }
    _recipe.reset();
    if (!symbolChanged)
        return;
    _symbol = symbol;
    // determineAvailability only ever moves this date earlier, so a date left from the previous
    // symbol could outlast the right one. The range is worked out after _symbol is set, because
    // initialRange looks it up by symbol.
    _firstDataDate.reset();
    _compare.clear();
    _range = initialRange();
    load();
    spawn(this, determineAvailability(_symbol), [](std::exception_ptr) {});
    spawn(this, syncTickerRangePreference(_symbol), [](std::exception_ptr) {});
}

// The symbol is taken by value because it must outlive the wait, after which it shows whether the
// chart has moved on. Ranges are stored in lower case, so "1y" becomes "1Y" before it is checked.
// A stored range that differs from the current one replaces it and loads again.
QCoro::Task<> StockChartController::syncTickerRangePreference(QString symbol)
{
    QPointer<StockChartController> self(this);
    const std::optional<QString> answer = co_await endpoints::getPreference(
        *_api, QStringLiteral("chart_range_") + tickerSymbol(symbol));
    if (!self || symbol != _symbol || !answer || answer->isEmpty())
        co_return;
    const QString range = answer->toUpper();
    if (!chart::isChartRange(range) || range == _range)
        co_return;
    _range = range;
    if (_memory.setTickerRange)
        _memory.setTickerRange(_symbol, range);
    load();
}

void StockChartController::load(bool preservePrices)
{
    spawn(this, runLoad(preservePrices), [](std::exception_ptr) {});
}

QCoro::Task<> StockChartController::runLoad(bool preservePrices)
{
    QPointer<StockChartController> self(this);
    // Each load takes a new number, and only the newest may store results. If load 4 is waiting
    // when a click starts load 5, the answer to 4 finds 4 != 5 and is dropped. The check tests
    // self first, so the member is not read once the controller is gone.
    const int gen = ++_loadGeneration;
    const auto current = [&] { return self && gen == _loadGeneration; };
    // Prices are kept on screen only if there are some: with an empty list, even a preserving load
    // reports loading.
    _loading = !(preservePrices && !_prices.isEmpty());
    _error.reset();
    _hoverIndex.reset();
    Q_EMIT changed();
    // Once prices are on screen, a later failure no longer replaces them with an error.
    bool shown = false;
    const QString symbol = _symbol;
    const QString range = _range;
    try {
        if (chart::isIntradayRange(range)) {
            const json::Object answer = co_await endpoints::intradayChart(*_api, symbol, range);
            if (current()) {
                _prices = intradayPoints(answer);
                _previousClose = json::number(answer, "previousClose");
                _sp500.clear();
                _nasdaq.clear();
                _indicators = {};
                shown = true;
            }
        } else {
            const chart::DateRange dates = chart::computeDateRange(range, today());
            // A copy, because the switches and symbols can change during the waits while the
            // results below are matched to these symbols by index.
            const ChartOverlayPrefs overlays = _overlays;
            OrvexApi &api = *_api;
            const std::optional<int> days = chart::rangeDayCount(range);
            // All requests are made before the first wait. A QCoro task starts running when it is
            // called, so they overlap, and awaiting them one by one later takes about as long as
            // the slowest.
            auto prices = days ? endpoints::chart(api, symbol, *days)
                               : endpoints::chartRange(api, symbol, dates.startDate, dates.endDate);
            auto indicators = wantsIndicators(overlays) ? indicatorsOrEmpty(endpoints::indicators(
                                  api, symbol, dates.startDate, dates.endDate))
                                                        : emptyIndicators();
            auto sp500 = overlays.showSp500 ? seriesOrEmpty(endpoints::marketIndexHistory(
                             api, QStringLiteral("^GSPC"), dates.startDate, dates.endDate))
                                            : emptySeries();
            auto nasdaq = overlays.showNasdaq ? seriesOrEmpty(endpoints::marketIndexHistory(
                              api, QStringLiteral("^IXIC"), dates.startDate, dates.endDate))
                                              : emptySeries();
            std::vector<QCoro::Task<QList<PricePoint>>> comparisons;
            for (const QString &other : overlays.compareSymbols)
                comparisons.push_back(seriesOrEmpty(
                    endpoints::chartRange(api, other, dates.startDate, dates.endDate)));
            QList<PricePoint> loaded = co_await std::move(prices);
            if (!current())
                co_return;
            // The old extra series go together with the old prices, so series of one range are not
            // drawn over prices of another. Emitting here shows the price line before the extras
            // have arrived.
            _prices = loaded;
            _previousClose.reset();
            _indicators = {};
            _sp500.clear();
            _nasdaq.clear();
            _compare.clear();
            _loading = false;
            shown = true;
            Q_EMIT changed();
            TechnicalIndicatorsData loadedIndicators = co_await std::move(indicators);
            QList<PricePoint> loadedSp500 = co_await std::move(sp500);
            QList<PricePoint> loadedNasdaq = co_await std::move(nasdaq);
            chart::NamedSeries loadedCompare;
            for (qsizetype i = 0; i < overlays.compareSymbols.size(); ++i)
                loadedCompare.append(
                    {overlays.compareSymbols[i], co_await std::move(comparisons[size_t(i)])});
            if (!current())
                co_return;
            // Works out where the history begins. If the first price is more than 7 days from the
            // requested start, say 19, the history is taken to begin there; a gap of 2 may just be
            // days without trading and proves nothing. MAX and 10Y are accepted without that test.
            // Otherwise the known date may only move earlier.
            if (!loaded.isEmpty()) {
                if (const auto first = chart::parseChartDate(loaded.first().date())) {
                    const auto requested = chart::parseChartDate(dates.startDate);
                    if (range == QLatin1String("MAX") || range == QLatin1String("10Y")
                        || (requested && chart::wholeDaysBetween(*requested, *first) > 7))
                        _firstDataDate = first;
                    else if (_firstDataDate && *first < *_firstDataDate)
                        _firstDataDate = first;
                }
            }
            _indicators = std::move(loadedIndicators);
            _sp500 = std::move(loadedSp500);
            _nasdaq = std::move(loadedNasdaq);
            _compare = std::move(loadedCompare);
        }
    } catch (...) {
        if (current() && !shown)
            _error = failureText(std::current_exception());
    }
    if (current()) {
        _loading = false;
        Q_EMIT changed();
    }
}

// Asks for ten years whatever range is selected, so that the range chips can be judged by the
// symbol's first price. A failure or an empty answer leaves the known date as it is.
QCoro::Task<> StockChartController::determineAvailability(QString symbol)
{
    QPointer<StockChartController> self(this);
    const chart::DateRange dates = chart::computeDateRange(QStringLiteral("10Y"), today());
    const QList<PricePoint> points
        = co_await endpoints::chartRange(*_api, symbol, dates.startDate, dates.endDate);
    if (!self || symbol != _symbol || points.isEmpty())
        co_return;
    const auto first = chart::parseChartDate(points.first().date());
    if (!first)
        co_return;
    if (!_firstDataDate || *_firstDataDate > *first) {
        _firstDataDate = first;
        Q_EMIT changed();
    }
}

bool StockChartController::isIntraday() const
{
    return chart::isIntradayRange(_range);
}

bool StockChartController::isCompareMode() const
{
    if (isIntraday())
        return false;
    // A benchmark counts only once it has data, so a failed request leaves the chart in price
    // mode. _compare holds an entry for each symbol even when its series came back empty, so a
    // failed comparison still counts.
    return (_overlays.showSp500 && !_sp500.isEmpty())
        || (_overlays.showNasdaq && !_nasdaq.isEmpty()) || !_compare.isEmpty();
}

bool StockChartController::isRangeAvailable(const QString &range) const
{
    return chart::isRangeAvailable(range, _firstDataDate, _api->clock().now());
}

bool StockChartController::overlayOn(const QString &key) const
{
    const SwitchRow *row = switchOf(key);
    return row && _overlays.*row->field;
}

void StockChartController::selectRange(const QString &range)
{
    if (range == _range || !chart::isChartRange(range))
        return;
    _range = range;
    // With a recipe the choice lasts only as long as this chart. Otherwise it is saved for the
    // symbol and as the general range, in lower case, which syncTickerRangePreference turns back.
    if (!_recipe) {
        if (_memory.setTickerRange)
            _memory.setTickerRange(_symbol, range);
        savePref(QStringLiteral("chart_range_") + tickerSymbol(_symbol),
            boost::json::value(json::toStdString(range.toLower())));
        savePref(
            QStringLiteral("chart_range"), boost::json::value(json::toStdString(range.toLower())));
    }
    load();
}

void StockChartController::toggleOverlay(const QString &key)
{
    const SwitchRow *row = switchOf(key);
    if (!row)
        return;
    const bool next = !(_overlays.*row->field);
    _overlays.*row->field = next;
    savePref(key, next);
    load();
}

void StockChartController::addComparison(const QString &picked)
{
    // The pick is normalised before the checks, so another spelling of a symbol already listed is
    // still caught. A refused pick changes and saves nothing.
    const QString symbol = tickerSymbol(picked);
    if (symbol.isEmpty() || symbol == _symbol.toUpper() || _overlays.compareSymbols.contains(symbol)
        || _overlays.compareSymbols.size() >= kMaxComparisons)
        return;
    saveComparisons(_overlays.compareSymbols + QStringList {symbol});
}

void StockChartController::removeComparison(const QString &removed)
{
    QStringList kept;
    for (const QString &symbol : _overlays.compareSymbols) {
        if (symbol.toUpper() != removed.toUpper())
            kept.append(symbol);
    }
    saveComparisons(kept);
}

void StockChartController::saveComparisons(QStringList symbols)
{
    _overlays.compareSymbols = symbols;
    savePref(QStringLiteral("chart_compare_symbols"),
        boost::json::value(json::toStdString(symbols.join(QLatin1Char(',')))));
    load();
}

void StockChartController::savePref(const QString &key, boost::json::value value)
{
    if (_recipe)
        return;
    // One write of a key at a time, the latest value last: writes sent together may be stored
    // in any order.
    const auto [write, idle] = _prefWrites.try_emplace(key);
    // The map entry itself marks a running writer, and try_emplace reports whether it was new. If
    // 3M and then 1Y are chosen while 1M is being sent, 1Y overwrites 3M in the entry and only 1Y
    // follows. The value is set before the spawn because writePrefs reads it at once.
    write->second = std::move(value);
    if (idle)
        spawn(this, writePrefs(key), [](std::exception_ptr) {});
}

QCoro::Task<> StockChartController::writePrefs(QString key)
{
    const QPointer<StockChartController> self(this);
    // The entry is looked up again after each wait, since other keys may have been added or
    // removed. Taking the value out leaves the slot empty, so anything found there later is newer
    // and gets sent next. The loop ends at an empty slot, and the erase lets the next savePref
    // start a writer.
    for (auto write = _prefWrites.find(key); write->second; write = _prefWrites.find(key)) {
        boost::json::value value = *std::exchange(write->second, std::nullopt);
        QCoro::Task<boost::json::object> saving
            = endpoints::savePreference(*_api, key, std::move(value));
        // Neither the answer nor a failure is looked at.
        try {
            co_await std::move(saving);
        } catch (...) {
        }
        if (!self || !_api)
            co_return;
    }
    _prefWrites.erase(key);
}

void StockChartController::setHoverIndex(std::optional<int> index)
{
    // Pointer moves within the same point end here, and a real change emits hoverChanged alone, so
    // the card does not rebuild its legends.
    if (index == _hoverIndex)
        return;
    _hoverIndex = index;
    Q_EMIT hoverChanged();
}

chart::PriceChartData StockChartController::paintData(const QColor &lineColor) const
{
    chart::PriceChartData data;
    data.prices = _prices;
    data.isIntraday = isIntraday();
    data.isCompareMode = isCompareMode();
    data.previousClose = _previousClose;
    // Present means switched on, not loaded: the list may still be empty.
    if (_overlays.showSp500)
        data.sp500 = _sp500;
    if (_overlays.showNasdaq)
        data.nasdaq = _nasdaq;
    data.compare = _compare;
    data.indicators = _indicators;
    data.overlays = _overlays;
    data.hoverIndex = _hoverIndex;
    data.lineColor = lineColor;
    return data;
}

} // namespace orvex

#include "moc_stock_chart_controller.cpp"
