/*
 * Keeps the commodities data current through two paths: full loads, which fetch the series and
 * report failures, and quiet polls, which update prices in the background. Both filter the
 * categories and announce the result through changed. A token lets a newer load overrule an older
 * one, while a flag keeps polls from overlapping.
 */
#include "app/markets/commodities/commodities_controller.h"

#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/core/market_aware_poller.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

using std::chrono::seconds;

} // namespace

// Returns the categories in the order of commodityComplexes, not of the answer. Unknown names and
// empty categories are dropped, and of several with the same name the first that is not empty is
// kept.
QList<CommodityCategory> complexesOnly(const QList<CommodityCategory> &categories)
{
    QList<CommodityCategory> kept;
    for (const QString &complex : commodityComplexes())
        for (const CommodityCategory &category : categories)
            if (category.name == complex && !category.commodities.isEmpty()) {
                kept.append(category);
                break;
            }
    return kept;
}

// Starts a full load at once, but polling waits for setActive(true) and needs timersAllowed.
CommoditiesController::CommoditiesController(
    OrvexApi &api, MarketStatusSource &marketStatus, bool timersAllowed, QObject *parent)
    : QObject(parent),
      _api(api),
      _poller(std::make_unique<MarketAwarePoller>(
          marketStatus, [this] { poll(); }, seconds(3), seconds(60))),
      _timersAllowed(timersAllowed)
{
    load();
}

CommoditiesController::~CommoditiesController() = default;

bool CommoditiesController::polling() const
{
    return _poller->isRunning();
}

void CommoditiesController::setActive(bool active)
{
    _active = active;
    if (active && _timersAllowed)
        _poller->start();
    else
        _poller->stop();
}

void CommoditiesController::setPeriod(BenchmarkPeriod period)
{
    if (period == _period)
        return;
    _period = period;
    Q_EMIT changed();
}

void CommoditiesController::setGroup(const QString &group)
{
    if (group == _group)
        return;
    _group = group;
    Q_EMIT changed();
}

void CommoditiesController::load()
{
    // If load runs twice in a row, the calls hold tokens 1 and 2. The answer to 1 is then
    // discarded, and _loading stays true until 2 finishes.
    const int token = ++_loadToken;
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    spawn(this, runLoad(token), ignoreFailure);
}

QCoro::Task<> CommoditiesController::runLoad(int token)
{
    const QPointer<CommoditiesController> alive(this);
    std::optional<CommoditiesSnapshot> snapshot;
    std::optional<QString> failure;
    try {
        auto fetch = endpoints::commodities(_api, {.includeSeries = true});
        const boost::json::object answer = co_await fetch;
        snapshot = CommoditiesSnapshot::fromJson(answer);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The controller may be destroyed during the wait, so alive is tested before the member is
    // read.
    if (!alive || token != _loadToken)
        co_return;
    if (snapshot) {
        _categories = complexesOnly(snapshot->categories);
        _benchmarks = snapshot->benchmarks;
        _asOf = snapshot->asOf;
    } else {
        // The earlier categories and benchmarks stay, so a failed reload does not empty the page.
        _error = failure;
    }
    _loading = false;
    Q_EMIT changed();
}

void CommoditiesController::poll()
{
    if (!_active || _loading || _pollRunning)
        return;
    _pollRunning = true;
    spawn(this, runPoll(), ignoreFailure);
}

QCoro::Task<> CommoditiesController::runPoll()
{
    const QPointer<CommoditiesController> alive(this);
    std::optional<CommoditiesSnapshot> snapshot;
    try {
        auto fetch = endpoints::commodities(_api, {.background = true});
        const boost::json::object answer = co_await fetch;
        snapshot = CommoditiesSnapshot::fromJson(answer);
    } catch (...) {
        // A failed poll changes nothing; the next tick tries again.
    }
    if (!alive)
        co_return;
    // Reset before the snapshot is checked; otherwise one failed poll would block the later ones.
    _pollRunning = false;
    if (!snapshot)
        co_return;
    QList<CommodityCategory> categories = complexesOnly(snapshot->categories);
    // An empty result counts as no update here, whereas a full load accepts it.
    if (categories.isEmpty())
        co_return;
    _categories = std::move(categories);
    _asOf = snapshot->asOf;
    // The background answer has no series: the charts keep those of the last full load.
    if (!snapshot->benchmarks.isEmpty())
        _benchmarks = snapshot->benchmarks;
    // Fresh data replaces the failure of an earlier full load.
    _error.reset();
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_commodities_controller.cpp"
