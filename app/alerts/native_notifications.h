#pragma once

#include "app/alerts/alert_open.h"
#include "app/alerts/inbox_models.h"
#include "app/alerts/notification_payloads.h"
#include "app/app_export.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace orvex {

class AlertsController;
class NotificationsHost;
class OrvexApi;
class UiPreferences;

// Whether desktop banners about panel events may be posted now.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    virtual QCoro::Task<bool> canNotify() = 0;
};

// Mirrors the inbox onto the desktop: a banner for each new unread alert (the newest few, none
// of what existed on an account's first run), the unread count on the launcher badge, and banner
// clicks routed back into the application. Clicks that arrive signed out wait a minute for the
// same account to sign in.
class ORVEX_APP_EXPORT NativeNotifications : public QObject {
    Q_OBJECT
public:
    using PanelClickHandler = std::function<void(const NotificationClick &)>;

    static constexpr int kMaxBanners = 5;
    static constexpr Millis kRetryDelay {60 * 1000};
    static constexpr Millis kPendingClickLifetime {60 * 1000};

    NativeNotifications(AlertsController &alerts, OrvexApi &api, UiPreferences &preferences,
        std::unique_ptr<NotificationsHost> host, AlertOpen openLink, QObject *parent = nullptr);
    ~NativeNotifications() override;

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    // The host's last answer; none until asked.
    std::optional<NotificationPermission> permission() const { return _permission; }
    // Panel-event clicks go to the panel-alert monitor while it registers one.
    void setPanelClickHandler(PanelClickHandler handler) { _onPanelClick = std::move(handler); }

    // Signed in, Panels allowed, banners on and the host not refusing.
    QCoro::Task<bool> canNotifyPanels();
    // Posts a panel-event banner for the account it names, when still allowed; true when sent.
    QCoro::Task<bool> postPanelBanner(NotificationBanner banner);

    // The banners of the shell over `api`; none without a host.
    static NativeNotifications *of(const OrvexApi &api);

    // The signed-in account's key for stored ids: its id, else its e-mail, else "signed-in".
    static std::optional<QString> accountKey(const OrvexApi &api);

Q_SIGNALS:
    void changed();

private:
    void inboxChanged();
    QCoro::Task<> run();
    QCoro::Task<> evaluate();
    QCoro::Task<> signedOut();
    QCoro::Task<bool> hostAvailable();
    QCoro::Task<> syncBadge();
    QCoro::Task<> syncBanners();
    QCoro::Task<> announce(QString account, qint64 newest, qint64 last);
    void setPermission(NotificationPermission permission);
    void scheduleRetry();
    void clicked(const NotificationClick &click);
    void apiChanged();
    void replayPendingClick();
    bool panelsAllowed() const;

    AlertsController &_alerts;
    OrvexApi &_api;
    UiPreferences &_preferences;
    Clock &_clock;
    std::unique_ptr<NotificationsHost> _host;
    AlertOpen _openLink;
    PanelClickHandler _onPanelClick;
    bool _enabled;
    std::optional<NotificationPermission> _permission;
    bool _running = false;
    bool _rerun = false;
    bool _signedInSeen = false;
    std::optional<bool> _available;
    std::optional<qint64> _lastBadge;
    std::optional<qint64> _failedNewestId;
    std::unique_ptr<ClockTimer> _retryTimer;
    // The account whose banners were last shown: a parked click belongs to it.
    std::optional<QString> _lastAccount;
    struct PendingClick {
        NotificationClick click;
        std::optional<QString> account;
        QDateTime at;
    };
    std::optional<PendingClick> _pendingClick;
};

// The gate the panel-alert monitor asks before it polls.
class ORVEX_APP_EXPORT SharedDesktopNotifications : public DesktopNotifications {
public:
    explicit SharedDesktopNotifications(NativeNotifications &native) : _native(&native) { }

    QCoro::Task<bool> canNotify() override;
    NativeNotifications *native() const { return _native; }

private:
    QPointer<NativeNotifications> _native;
};

} // namespace orvex
