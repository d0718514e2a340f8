#include "app/alerts/alerts_monitor.h"

#include "app/alerts/native_notifications.h"
#include "app/core/json_read.h"
#include "app/core/market_polling.h"
#include "app/core/orvex_api.h"
#include "app/panels/panels_api.h"
#include "app/shared/ui_preferences.h"
#include "base/task_runner.h"

#include <QPromise>
#include <QSet>
#include <qcoro/qcorofuture.h>

namespace orvex {

namespace {

const QString kFundamentalChange = QStringLiteral("fundamental_change");

} // namespace

AlertsMonitor::AlertsMonitor(OrvexApi &api, SharedDesktopNotifications &desktop,
    UiPreferences &preferences, Actions actions, QObject *parent)
    : QObject(parent),
      _api(&api),
      _desktop(desktop),
      _preferences(preferences),
      _actions(std::move(actions))
{
    connect(&api, &OrvexApi::changed, this, &AlertsMonitor::sessionChanged);
    if (NativeNotifications *native = desktop.native()) {
        native->setPanelClickHandler(
            [self = QPointer<AlertsMonitor>(this)](const NotificationClick &click) {
                if (self)
                    spawn(self, self->handleClick(click), ignoreFailure);
            });
    }
    sessionChanged();
}

AlertsMonitor::~AlertsMonitor()
{
    ++_generation;
    if (NativeNotifications *native = _desktop.native())
        native->setPanelClickHandler(nullptr);
}

std::optional<QString> AlertsMonitor::accountKey(const OrvexApi &api)
{
    const std::shared_ptr<const boost::json::object> user = api.user();
    if (!user || !api.canUsePanels())
        return std::nullopt;
    const boost::json::value *key = user->if_contains("id");
    if (!key)
        key = user->if_contains("email");
    if (!key || !key->is_string() || key->get_string().empty())
        return std::nullopt;
    return json::toQString(key->get_string());
}

void AlertsMonitor::sessionChanged()
{
    const std::optional<QString> account = _api ? accountKey(*_api) : std::nullopt;
    if (account == _account)
        return;
    _account = account;
    ++_generation;
    _pollTimer.reset();
    if (!account || !pollingTimersAllowed() || !_api)
        return;
    startRefresh();
    _pollTimer = _api->clock().repeating(kPollInterval, this, [this] { startRefresh(); });
}

void AlertsMonitor::startRefresh()
{
    spawn(this, refresh(), ignoreFailure);
}

bool AlertsMonitor::current(const QString &account, int generation) const
{
    return _api && _generation == generation && accountKey(*_api) == account;
}

QCoro::Task<> AlertsMonitor::refresh()
{
    if (!_inFlight) {
        auto finished = std::make_shared<QPromise<void>>();
        finished->start();
        _inFlight = finished->future();
        spawn(this, runPoll(finished), ignoreFailure);
    }
    if (_inFlight) {
        QFuture<void> running = *_inFlight;
        co_await running;
    }
}

QCoro::Task<> AlertsMonitor::runPoll(std::shared_ptr<QPromise<void>> finished)
{
    QPointer<AlertsMonitor> self(this);
    try {
        co_await poll();
    } catch (...) {
        // A failed poll ends quietly; the next tick tries again.
    }
    if (self)
        _inFlight.reset();
    finished->finish();
}

QCoro::Task<> AlertsMonitor::poll()
{
    QPointer<AlertsMonitor> self(this);
    if (!_api)
        co_return;
    const std::optional<QString> account = accountKey(*_api);
    const int generation = _generation;
    if (!account)
        co_return;
    const bool allowed = co_await _desktop.canNotify();
    if (!self || !allowed || !current(*account, generation))
        co_return;
    PanelsApi panels(*_api);
    const PanelAlerts alerts = co_await panels.panelsAlerts();
    if (!self || !current(*account, generation))
        co_return;
    const QStringList notified = _preferences.getNotifiedPanelEventIds(*account);
    QSet<QString> seen(notified.cbegin(), notified.cend());
    // Oldest first: the server lists the newest first.
    for (auto event = alerts.events.crbegin(); event != alerts.events.crend(); ++event) {
        if (!self || !current(*account, generation))
            co_return;
        if (event->sourceKind == kFundamentalChange || event->readAt || event->id.isEmpty()
            || seen.contains(event->id))
            continue;
        // Recorded first: an event is announced once, even when its banner cannot show.
        _preferences.rememberPanelNotification(*account, event->id);
        seen.insert(event->id);
        const bool aboutCompany = event->symbol && !event->symbol->isEmpty();
        NotificationBanner banner {.id = 0,
            .title = event->title,
            .body = event->message,
            .link = aboutCompany ? "/stock/" + *event->symbol : QStringLiteral("/panels"),
            .eventId = event->id,
            .account = account,
            .symbol = event->symbol};
        NativeNotifications *native = _desktop.native();
        if (!native)
            co_return;
        co_await native->postPanelBanner(std::move(banner));
    }
}

QCoro::Task<> AlertsMonitor::handleClick(NotificationClick click)
{
    if (!_api)
        co_return;
    const std::optional<QString> account = accountKey(*_api);
    const int generation = _generation;
    if (!account || click.account != account || !click.eventId)
        co_return;
    QPointer<AlertsMonitor> self(this);
    if (click.markRead()) {
        try {
            PanelsApi panels(*_api);
            // A braced list in the awaited call trips g++ 12's coroutine lowering.
            QStringList read {*click.eventId};
            co_await panels.panelsMarkAlertsRead(std::move(read));
            if (!self || !current(*account, generation))
                co_return;
            // The server mirrors panel events into the inbox.
            if (_actions.refreshCount)
                co_await _actions.refreshCount();
            if (self)
                co_await refresh();
        } catch (...) {
        }
        co_return;
    }
    if (click.symbol && !click.symbol->isEmpty()) {
        if (_actions.openAlertSymbol)
            co_await _actions.openAlertSymbol(*click.symbol);
    } else if (_actions.openPanels) {
        _actions.openPanels();
    }
}

} // namespace orvex

#include "moc_alerts_monitor.cpp"
