/*
 * Holds the dashboard's state for the screen: the latest answer or error through the loader, and
 * the ids of dismissed cards. Loads start from the constructor, the poller or a direct reload, and
 * changes reach the screen through the changed signal. Polling runs only while the page is active.
 */
#include "app/dashboard/dashboard_screen_controller.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/dashboard_endpoints.h"
#include "app/core/market_aware_poller.h"
#include "app/core/market_status_source.h"
#include "app/core/orvex_api.h"

namespace orvex {

namespace {

QCoro::Task<DashboardData> fetchDashboard(QPointer<OrvexApi> api)
{
    // The guarded pointer may have been cleared by now; this becomes an ordinary load failure.
    if (!api)
        throw ApiFailure(QStringLiteral("Signed out."));
    const boost::json::object answer = co_await endpoints::dashboard(*api);
    co_return DashboardData::fromJson(answer);
}

bool sameAnswer(const DashboardData &shown, const DashboardData &fresh)
{
    return shown.signature == fresh.signature;
}

} // namespace

DashboardScreenController::DashboardScreenController(
    OrvexApi &api, bool active, DashboardPollIntervals intervals, QObject *parent)
    : QObject(parent),
      _api(&api),
      _loader(*this, [this] { Q_EMIT changed(); }, {.same = &sameAnswer}),
      _active(active)
{
    reload(false);
    _poller = std::make_unique<MarketAwarePoller>(
        MarketStatusSource::of(api), [this] { reload(true); }, intervals.open, intervals.closed);
    if (_active)
        _poller->start();
}

DashboardScreenController::~DashboardScreenController()
{
    // Stops the timer callback, which captures this, before the members go.
    _poller->stop();
}

bool DashboardScreenController::polling() const
{
    return _poller->isRunning();
}

void DashboardScreenController::reload(bool quiet)
{
    _loader.load([this] { return fetchDashboard(_api); }, quiet ? LoadMode::quiet : LoadMode::keep);
}

void DashboardScreenController::setActive(bool active)
{
    // A repeated call with the same state neither reloads nor restarts polling.
    if (active == _active)
        return;
    _active = active;
    if (!active) {
        _poller->stop();
        return;
    }
    // Coming back refreshes an existing answer at once instead of waiting for the next poll.
    if (data())
        reload(true);
    _poller->start();
}

void DashboardScreenController::dismiss(const QString &cardId)
{
    if (_dismissed.contains(cardId))
        return;
    // Hides the card before the server has answered; runDismiss() takes this back on failure.
    _dismissed.insert(cardId);
    Q_EMIT changed();
    spawn(this, runDismiss(cardId), [](std::exception_ptr) {});
}

// Takes the id by value, because the coroutine can outlive the caller's string.
QCoro::Task<> DashboardScreenController::runDismiss(QString cardId)
{
    QPointer<DashboardScreenController> self(this);
    QString failure;
    try {
        if (!_api)
            throw ApiFailure(QStringLiteral("Signed out."));
        co_await endpoints::dismissDashboardCard(*_api, cardId);
        // On success the id stays in _dismissed and no member is touched.
        co_return;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The controller may have been destroyed during the wait, so members are off limits until this
    // check.
    if (!self)
        co_return;
    _dismissed.remove(cardId);
    Q_EMIT changed();
    Q_EMIT message(QStringLiteral("Could not dismiss that card. ") + failure, kDismissMessageMs);
}

} // namespace orvex

#include "moc_dashboard_screen_controller.cpp"
