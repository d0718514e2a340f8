#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/dashboard.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace orvex {

class MarketAwarePoller;
class OrvexApi;

struct DashboardPollIntervals {
    Millis open {30 * 1000};
    Millis closed {120 * 1000};
};

// The dashboard's state: the answer on screen with its loads, the cards the user dismissed and
// the market-aware refresh that runs only while the page is on screen.
class ORVEX_APP_EXPORT DashboardScreenController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDismissMessageMs = 4000;

    // Starts the first full load at once; the refresh waits for `setActive(true)`.
    DashboardScreenController(OrvexApi &api, bool active, DashboardPollIntervals intervals = {},
        QObject *parent = nullptr);
    ~DashboardScreenController() override;

    const std::optional<DashboardData> &data() const { return _loader.data(); }
    const std::optional<QString> &error() const { return _loader.error(); }
    bool loading() const { return _loader.loading(); }
    int generation() const { return _loader.generation(); }
    const QSet<QString> &dismissed() const { return _dismissed; }
    bool active() const { return _active; }
    bool polling() const;

    void reload(bool quiet);
    // Coming on screen refreshes a shown answer quietly at once and starts the refresh; going
    // off screen stops it.
    void setActive(bool active);
    // Hides the card at once and tells the server; a refusal brings it back with a message.
    void dismiss(const QString &cardId);

Q_SIGNALS:
    void changed();
    // A transient message and how long it stays.
    void message(const QString &text, int milliseconds);

private:
    QCoro::Task<> runDismiss(QString cardId);

    QPointer<OrvexApi> _api;
    PageLoader<DashboardData> _loader;
    QSet<QString> _dismissed;
    std::unique_ptr<MarketAwarePoller> _poller;
    bool _active = false;
};

} // namespace orvex
