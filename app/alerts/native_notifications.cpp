#include "app/alerts/native_notifications.h"

#include "app/alerts/alerts_controller.h"
#include "app/alerts/notifications_host.h"
#include "app/core/endpoints/inbox_endpoints.h"
#include "app/core/json_read.h"
#include "app/core/market_polling.h"
#include "app/core/orvex_api.h"
#include "app/shared/ui_preferences.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

std::optional<QString> nonEmptyText(const boost::json::object &user, std::string_view key)
{
    const boost::json::value *value = user.if_contains(key);
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return json::toQString(value->get_string());
}

QHash<const OrvexApi *, NativeNotifications *> &registry()
{
    static QHash<const OrvexApi *, NativeNotifications *> byApi;
    return byApi;
}

} // namespace

NativeNotifications *NativeNotifications::of(const OrvexApi &api)
{
    return registry().value(&api);
}

NativeNotifications::NativeNotifications(AlertsController &alerts, OrvexApi &api,
    UiPreferences &preferences, std::unique_ptr<NotificationsHost> host, AlertOpen openLink,
    QObject *parent)
    : QObject(parent),
      _alerts(alerts),
      _api(api),
      _preferences(preferences),
      _clock(api.clock()),
      _host(std::move(host)),
      _openLink(std::move(openLink)),
      _enabled(preferences.getNativeNotificationsEnabled())
{
    connect(&alerts, &AlertsController::changed, this, &NativeNotifications::inboxChanged);
    connect(&api, &OrvexApi::changed, this, &NativeNotifications::apiChanged);
    _host->listen([this](const NotificationClick &click) { clicked(click); });
    registry().insert(&api, this);
    inboxChanged();
}

NativeNotifications::~NativeNotifications()
{
    if (registry().value(&_api) == this)
        registry().remove(&_api);
    _host->stopListening();
}

std::optional<QString> NativeNotifications::accountKey(const OrvexApi &api)
{
    const std::shared_ptr<const boost::json::object> user = api.user();
    if (!user)
        return std::nullopt;
    if (auto id = nonEmptyText(*user, "id"))
        return id;
    if (auto email = nonEmptyText(*user, "email"))
        return email;
    return QStringLiteral("signed-in");
}

bool NativeNotifications::panelsAllowed() const
{
    return _api.canUsePanels();
}

void NativeNotifications::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    _preferences.setNativeNotificationsEnabled(enabled);
    Q_EMIT changed();
    if (!enabled && _available == true) {
        _lastBadge = 0;
        spawn(this, _host->setBadge(0), ignoreFailure);
        spawn(this, _host->clearDelivered(), ignoreFailure);
    }
    inboxChanged();
}

void NativeNotifications::inboxChanged()
{
    if (_running) {
        _rerun = true;
        return;
    }
    spawn(this, run(), ignoreFailure);
}

QCoro::Task<> NativeNotifications::run()
{
    QPointer<NativeNotifications> self(this);
    _running = true;
    do {
        _rerun = false;
        try {
            co_await evaluate();
        } catch (...) {
            // Nothing of the desktop's is worth stopping the next pass for.
        }
        if (!self)
            co_return;
    } while (_rerun);
    _running = false;
}

QCoro::Task<> NativeNotifications::evaluate()
{
    QPointer<NativeNotifications> self(this);
    const std::optional<QString> account = accountKey(_api);
    if (!account) {
        co_await signedOut();
        co_return;
    }
    _signedInSeen = true;
    _lastAccount = account;
    const bool available = co_await hostAvailable();
    if (!self || !available)
        co_return;
    co_await syncBadge();
    if (!self)
        co_return;
    co_await syncBanners();
}

QCoro::Task<> NativeNotifications::signedOut()
{
    if (!_signedInSeen)
        co_return;
    _signedInSeen = false;
    _failedNewestId.reset();
    _retryTimer.reset();
    if (_available != true)
        co_return;
    QPointer<NativeNotifications> self(this);
    _lastBadge = 0;
    co_await _host->setBadge(0);
    if (self)
        co_await _host->clearDelivered();
}

QCoro::Task<bool> NativeNotifications::hostAvailable()
{
    if (_available)
        co_return *_available;
    QPointer<NativeNotifications> self(this);
    const NotificationPermission status = co_await _host->authorizationStatus();
    if (!self)
        co_return false;
    // Asked once: a host that cannot tell stays unavailable for good.
    if (!_available) {
        _available = status != NotificationPermission::unavailable;
        if (*_available)
            setPermission(status);
    }
    co_return *_available;
}

QCoro::Task<> NativeNotifications::syncBadge()
{
    const qint64 count = _enabled && !_alerts.countFailed() ? _alerts.unreadCount() : 0;
    if (_lastBadge == count)
        co_return;
    _lastBadge = count;
    co_await _host->setBadge(count);
}

void NativeNotifications::setPermission(NotificationPermission permission)
{
    if (_permission == permission)
        return;
    const bool nowGranted = permission == NotificationPermission::granted;
    _permission = permission;
    if (nowGranted && _lastBadge) {
        // The badge may not have shown while refused: it is sent again.
        _lastBadge.reset();
        _rerun = true;
    }
    Q_EMIT changed();
}

QCoro::Task<> NativeNotifications::syncBanners()
{
    const std::optional<QString> account = accountKey(_api);
    if (!account || !_alerts.countLoaded() || _alerts.countFailed())
        co_return;
    const qint64 newest = _alerts.newestId();
    const std::optional<qint64> last = _preferences.getLastNotifiedAlertId(*account);
    // A first run announces nothing that already existed; ids going back follow the server.
    if (!last || *last > newest || !_enabled) {
        if (last != newest)
            _preferences.setLastNotifiedAlertId(*account, newest);
        co_return;
    }
    if (newest == *last || _failedNewestId == newest)
        co_return;
    QPointer<NativeNotifications> self(this);
    bool failed = false;
    try {
        co_await announce(*account, newest, *last);
    } catch (...) {
        failed = true;
    }
    if (failed && self && accountKey(_api) == account) {
        _failedNewestId = newest;
        scheduleRetry();
    }
}

QCoro::Task<> NativeNotifications::announce(QString account, qint64 newest, qint64 last)
{
    QPointer<NativeNotifications> self(this);
    const InboxPage page = co_await endpoints::inbox(_api);
    if (!self || accountKey(_api) != account)
        co_return;
    _failedNewestId.reset();
    qint64 maxSeen = newest;
    QList<InboxAlert> fresh;
    // Panel events have banners of their own while Panels is open to the user.
    const bool panelsAnnounceOwnEvents = panelsAllowed();
    for (const InboxAlert &alert : page.items) {
        maxSeen = std::max(maxSeen, alert.id);
        if (alert.id > last && !alert.readAt
            && !(panelsAnnounceOwnEvents && alert.kind == QLatin1String("panel_event")))
            fresh.append(alert);
    }
    // Recorded before posting: a banner that fails to show is not announced again.
    _preferences.setLastNotifiedAlertId(account, maxSeen);
    if (fresh.isEmpty() || !_enabled)
        co_return;
    std::sort(fresh.begin(), fresh.end(),
        [](const InboxAlert &a, const InboxAlert &b) { return a.id < b.id; });
    if (fresh.size() > kMaxBanners)
        fresh = fresh.last(kMaxBanners);
    NotificationPermission status = co_await _host->authorizationStatus();
    if (!self)
        co_return;
    if (status == NotificationPermission::notDetermined) {
        status = co_await _host->requestAuthorization();
        if (!self)
            co_return;
    }
    setPermission(status);
    if (status != NotificationPermission::granted)
        co_return;
    for (const InboxAlert &alert : std::as_const(fresh)) {
        if (!self || accountKey(_api) != account || !_enabled)
            co_return;
        co_await _host->post(NotificationBanner {.id = alert.id,
            .title = alert.title,
            .body = alert.body,
            .link = alert.link,
            .webUrl = alert.webUrl});
    }
}

void NativeNotifications::scheduleRetry()
{
    _retryTimer.reset();
    if (!pollingTimersAllowed())
        return;
    _retryTimer = _clock.singleShot(kRetryDelay, this, [this] {
        _failedNewestId.reset();
        inboxChanged();
    });
}

QCoro::Task<bool> NativeNotifications::canNotifyPanels()
{
    if (!accountKey(_api) || !panelsAllowed() || !_enabled)
        co_return false;
    QPointer<NativeNotifications> self(this);
    const bool available = co_await hostAvailable();
    if (!self || !available)
        co_return false;
    const NotificationPermission status = co_await _host->authorizationStatus();
    if (!self)
        co_return false;
    setPermission(status);
    co_return status != NotificationPermission::denied &&status
        != NotificationPermission::unavailable;
}

QCoro::Task<bool> NativeNotifications::postPanelBanner(NotificationBanner banner)
{
    QPointer<NativeNotifications> self(this);
    const bool allowed = co_await canNotifyPanels();
    if (!self || !allowed || banner.account != accountKey(_api))
        co_return false;
    std::optional<NotificationPermission> status = _permission;
    if (status == NotificationPermission::notDetermined) {
        status = co_await _host->requestAuthorization();
        if (!self)
            co_return false;
        setPermission(*status);
    }
    const std::optional<QString> account = accountKey(_api);
    if (!account || !panelsAllowed() || !_enabled || banner.account != account
        || status != NotificationPermission::granted)
        co_return false;
    co_await _host->post(std::move(banner));
    if (self)
        inboxChanged();
    co_return true;
}

void NativeNotifications::clicked(const NotificationClick &click)
{
    if (!accountKey(_api)) {
        // A click names its account, or belongs to the account whose banners were shown last.
        _pendingClick
            = PendingClick {click, click.account ? click.account : _lastAccount, _clock.now()};
        return;
    }
    if (click.eventId) {
        if (_onPanelClick)
            _onPanelClick(click);
        return;
    }
    if (_openLink)
        spawn(this, _openLink(click.link, click.webUrl), ignoreFailure);
}

void NativeNotifications::apiChanged()
{
    if (accountKey(_api))
        replayPendingClick();
    inboxChanged();
}

void NativeNotifications::replayPendingClick()
{
    const std::optional<PendingClick> pending = std::exchange(_pendingClick, std::nullopt);
    if (!pending || pending->at.msecsTo(_clock.now()) > kPendingClickLifetime.count())
        return;
    // Another account's click is not theirs to follow.
    if (pending->account && pending->account != accountKey(_api))
        return;
    clicked(pending->click);
}

QCoro::Task<bool> SharedDesktopNotifications::canNotify()
{
    if (!_native)
        co_return false;
    co_return co_await _native->canNotifyPanels();
}

} // namespace orvex

#include "moc_native_notifications.cpp"
