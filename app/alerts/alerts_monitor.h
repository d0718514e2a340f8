#pragma once

#include "app/alerts/notification_payloads.h"
#include "app/app_export.h"
#include "base/clock.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
class SharedDesktopNotifications;
class UiPreferences;

// Polls the account's panel alert events every minute while it may use Panels, posts a desktop
// banner for each new unread one, and handles the clicks on those banners: "Mark read" marks the
// event read, any other click opens the company's thesis tab or stock page, or Panels.
class ORVEX_APP_EXPORT AlertsMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kPollInterval {60 * 1000};

    struct Actions {
        std::function<void()> openPanels;
        std::function<QCoro::Task<>(QString symbol)> openAlertSymbol;
        std::function<QCoro::Task<>()> refreshCount;
    };

    AlertsMonitor(OrvexApi &api, SharedDesktopNotifications &desktop, UiPreferences &preferences,
        Actions actions, QObject *parent = nullptr);
    ~AlertsMonitor() override;

    // One poll; callers during a running poll share it.
    QCoro::Task<> refresh();
    QCoro::Task<> handleClick(NotificationClick click);

    // Id, else e-mail, of a user who may use Panels; none otherwise.
    static std::optional<QString> accountKey(const OrvexApi &api);

private:
    void sessionChanged();
    void startRefresh();
    QCoro::Task<> runPoll(std::shared_ptr<QPromise<void>> finished);
    QCoro::Task<> poll();
    bool current(const QString &account, int generation) const;

    QPointer<OrvexApi> _api;
    SharedDesktopNotifications &_desktop;
    UiPreferences &_preferences;
    Actions _actions;
    std::unique_ptr<ClockTimer> _pollTimer;
    // The running poll's end, shared by every caller while it runs.
    std::optional<QFuture<void>> _inFlight;
    std::optional<QString> _account;
    int _generation = 0;
};

} // namespace orvex
