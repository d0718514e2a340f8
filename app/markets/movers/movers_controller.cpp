/*
 * Keeps the state of the movers page and runs its requests as coroutines on the object's thread. A
 * load or a poll passes its answer through applyAnswer, emits changed and then asks for
 * sparklines, which a single loader fetches with several workers. Because the object may be
 * destroyed while a request is out, each coroutine that uses members after an await checks a
 * QPointer to it first. Loads are told apart by a generation number, polls by a flag that lets one
 * run at a time.
 */
#include "app/markets/movers/movers_controller.h"

#include "app/core/endpoints/account_endpoints.h"
#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/market_aware_poller.h"
#include "base/task_runner.h"

#include <QPointer>

#include <vector>

namespace orvex {

namespace {

constexpr int kSparklineWorkers = 4;

} // namespace

MoversController::MoversController(
    OrvexApi &api, MarketStatusSource &marketStatus, MoversPolling polling, QObject *parent)
    : QObject(parent),
      _api(api),
      _options(polling),
      _poller(std::make_unique<MarketAwarePoller>(
          marketStatus, [this] { poll(); }, polling.open, polling.closed)),
      _expanded(QSet<QString>(moverSectionKeys().begin(), moverSectionKeys().end()))
{
    // The first load starts at once, while the poller waits for setActive. Until an answer arrives
    // every section counts as expanded.
    load();
}

MoversController::~MoversController() = default;

bool MoversController::isEmpty() const
{
    return !_data
        || (_data->gainers.isEmpty() && _data->losers.isEmpty() && _data->mostActive.isEmpty());
}

QList<MoverStock> MoversController::shownRows(const QString &section) const
{
    if (!_data)
        return {};
    QList<MoverStock> rows = sortedMoverRows(moverSectionRows(*_data, section), sort(section));
    // Sorting comes before the cut, so a collapsed section shows the first rows of the chosen
    // order.
    if (!_expanded.contains(section) && rows.size() > kMoversCollapsedRows)
        rows.resize(kMoversCollapsedRows);
    return rows;
}

bool MoversController::polling() const
{
    return _poller->isRunning();
}

void MoversController::setActive(bool active)
{
    // Kept even when timers are not allowed, because poll tests it and can also be called
    // directly.
    _active = active;
    if (active && _options.timersAllowed)
        _poller->start();
    else
        _poller->stop();
}

void MoversController::load()
{
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    // The new number makes earlier loads outdated: they see the difference after their await and
    // leave without touching the state.
    spawn(this, runLoad(++_generation), ignoreFailure);
}

void MoversController::applyAnswer(const boost::json::object &answer, bool resetExpanded)
{
    MoversData data = MoversData::fromJson(answer);
    // Reads the local data, so it has to come before the move below. Polls pass false and so keep
    // the sections as the user set them.
    if (resetExpanded)
        _expanded = initialExpandedSections(data);
    _data = std::move(data);
}

QCoro::Task<> MoversController::runLoad(int generation)
{
    const QPointer<MoversController> alive(this);
    std::optional<QString> failure;
    bool applied = false;
    try {
        auto fetch = endpoints::movers(_api);
        const boost::json::object answer = co_await fetch;
        if (!alive || generation != _generation)
            co_return;
        applyAnswer(answer, true);
        applied = true;
    } catch (const std::exception &) {
        failure = failureText(std::current_exception());
    }
    // Checked again for the failure path, where the exception arrives after the await and skips
    // the check inside the try.
    if (!alive || generation != _generation)
        co_return;
    _error = failure;
    _loading = false;
    Q_EMIT changed();
    // A successful load fetches all visible sparklines anew, so the count of polls towards the
    // next full refresh starts over.
    if (applied) {
        _pollTicks = 0;
        syncSparklines(true);
    }
}

void MoversController::poll()
{
    // A tick is dropped, not queued, while a load or another poll is out.
    if (!_active || _loading || _polling)
        return;
    _polling = true;
    spawn(this, runPoll(), ignoreFailure);
}

QCoro::Task<> MoversController::runPoll()
{
    const QPointer<MoversController> alive(this);
    // The threshold is worked out on each poll from the poller's current interval, so the same
    // count can be enough at one interval and too low at another.
    if (++_pollTicks >= ticksPerSparklineRefresh(_poller->interval(), _options.sparklineRefresh)) {
        _pollTicks = 0;
        syncSparklines(true);
    }
    bool applied = false;
    try {
        // The same text as last time: nothing to read, nothing to draw.
        auto fetch = endpoints::moversUnlessSame(_api, _lastAnswerText);
        JsonResponse response = co_await fetch;
        if (!alive)
            co_return;
        // The text is kept for the next request to compare with; an unchanged answer leaves the
        // data, the error and the screen alone.
        if (!response.notModified && response.json) {
            _lastAnswerText = std::move(response.body);
            applyAnswer(*response.json, false);
            applied = true;
        }
    } catch (const std::exception &) {
        // The last snapshot stays; the next tick tries again.
    }
    if (!alive)
        co_return;
    _polling = false;
    // If a load began while this poll was out, the page shows its loading state, and that load
    // emits changed when it ends.
    if (!applied || _loading)
        co_return;
    // Fresh data replaces a failure of the last load rather than hiding under it.
    _error.reset();
    Q_EMIT changed();
    syncSparklines();
}

void MoversController::changeSort(const QString &section, MoverSortColumn column)
{
    _sorts.insert(section, nextMoverSort(sort(section), column));
    Q_EMIT changed();
    syncSparklines();
}

void MoversController::toggleSection(const QString &section)
{
    // Removal returns false when the section was not in the set, which is the case where it must
    // be added.
    if (!_expanded.remove(section))
        _expanded.insert(section);
    Q_EMIT changed();
    syncSparklines();
    if (_data && _data->canPersistExpandedState)
        spawn(this, runSave(expandedSectionsValue(_expanded)), ignoreFailure);
}

QCoro::Task<> MoversController::runSave(QString value)
{
    try {
        auto save = endpoints::savePreference(_api, QStringLiteral("movers_expanded_sections"),
            boost::json::value(value.toStdString()));
        co_await save;
    } catch (const std::exception &) {
        // The sections stay as the user left them on screen.
    }
}

void MoversController::syncSparklines(bool refetchAll)
{
    // Requests are merged: a full refetch asked for while the loader runs is remembered even if a
    // smaller request follows it.
    _pendingRefetchAll = _pendingRefetchAll || refetchAll;
    _pendingRequest = true;
    if (_loaderRunning)
        return;
    _loaderRunning = true;
    spawn(this, runSparklines(), ignoreFailure);
}

QCoro::Task<> MoversController::runSparklines()
{
    const QPointer<MoversController> alive(this);
    while (alive && _pendingRequest) {
        // Both flags are cleared before the queue is built, so a request made during the awaits
        // below sets them again and causes another pass.
        _pendingRequest = false;
        const bool all = std::exchange(_pendingRefetchAll, false);
        QStringList queue;
        if (_data)
            for (const QString &symbol : visibleMoverSymbols(*_data, _expanded, _sorts))
                if (all || !_requested.contains(symbol))
                    queue.append(symbol);
        // Marked before fetching, so a symbol whose request fails is not tried again at each sort
        // or poll, but at the next full refresh.
        for (const QString &symbol : std::as_const(queue))
            _requested.insert(symbol);
        // The workers share a pointer to the queue, which lives in this coroutine, so all of them
        // must be awaited before the pass ends.
        std::vector<QCoro::Task<>> workers;
        for (int i = 0; i < kSparklineWorkers; ++i)
            workers.push_back(sparklineWorker(&queue));
        // QCoro tasks start when they are created, so the workers already run side by side and
        // this loop just waits for the slowest.
        for (QCoro::Task<> &worker : workers)
            co_await worker;
    }
    if (alive)
        _loaderRunning = false;
}

QCoro::Task<> MoversController::sparklineWorker(QStringList *queue)
{
    const QPointer<MoversController> alive(this);
    while (alive && !queue->isEmpty()) {
        // Nothing is awaited between the test for empty and this line, so two workers can't take
        // the same symbol.
        const QString symbol = queue->takeFirst();
        try {
            auto fetch = endpoints::intradayChart(_api, symbol, QStringLiteral("1D"));
            const boost::json::object answer = co_await fetch;
            if (!alive)
                co_return;
            const boost::json::value whole(answer);
            SparkSeries series = SparkSeries::fromJson(whole);
            // A line needs two points. A shorter answer leaves any earlier series of the symbol in
            // place.
            if (series.values.size() >= 2) {
                _sparklines.insert(symbol, std::move(series));
                Q_EMIT sparklineChanged(symbol);
            }
        } catch (const std::exception &) {
            // This symbol waits for the next full refresh.
        }
    }
}

} // namespace orvex

#include "moc_movers_controller.cpp"
