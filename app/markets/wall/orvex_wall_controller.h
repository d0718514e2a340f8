#pragma once

#include "app/app_export.h"
#include "app/markets/wall/orvex_wall_plan.h"
#include "app/markets/wall/orvex_wall_snapshot.h"
#include "base/clock.h"

#include <QDateTime>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class MarketAwarePoller;
class MarketStatusSource;
class OrvexApi;

// One wall's state: the snapshot on screen, its polls at the server's pace, the exchange clock
// and the further earnings pages. Polls and ticks run only while the wall is on screen and has
// not handed over to its full-screen copy.
class ORVEX_APP_EXPORT OrvexWallController : public QObject {
    Q_OBJECT
public:
    using Snapshot = std::shared_ptr<const OrvexWallSnapshot>;

    // With an `initial` snapshot it is shown at once and the first load is quiet.
    OrvexWallController(OrvexApi &api, MarketStatusSource &marketStatus, Snapshot initial,
        bool timersAllowed, QObject *parent = nullptr);
    ~OrvexWallController() override;

    const Snapshot &snapshot() const { return _snapshot; }
    // The panels as of the last rebuild.
    const QList<OrvexWallPanel> &panels() const { return _panels; }
    bool loading() const { return _loading; }
    // The first load failed; `disabled` when the server has the wall switched off.
    bool failed() const { return _failed; }
    bool disabled() const { return _disabled; }
    int failures() const { return _failures; }
    std::optional<QDateTime> lastUpdate() const { return _lastUpdate; }
    // The exchange's time of day now, in seconds; none until a snapshot told it.
    std::optional<int> exchangeSeconds() const;
    QDateTime now() const { return _now; }
    bool polling() const;
    bool ticking() const { return bool(_ticker); }
    bool immersiveOpen() const { return _immersiveOpen; }

    void setActive(bool active);
    // The full-screen copy opened over this wall, or closed again (then the wall reloads).
    void setImmersiveOpen(bool open);
    // One fetch of the wall unless one is under way; `quiet` keeps the loading view away.
    void load(bool quiet);
    // The next page of one day's earnings; one request per day at a time.
    void showMore(const QString &date, const QString &signature);

Q_SIGNALS:
    // What the wall shows changed: rebuild.
    void rebuilt();
    // Each second of the clock: the top bar's clock and "Delayed" age move on.
    void ticked();
    // The poll intervals were set anew from a snapshot.
    void pollingConfigured(Millis open, Millis closed);

private:
    QCoro::Task<> runLoad(bool quiet);
    QCoro::Task<> runShowMore(QString date, QString signature, qint64 offset);
    void noteClock(const OrvexWallSnapshot &snapshot);
    void syncTimers();
    void rebuild();

    OrvexApi &_api;
    Clock &_clock;
    bool _timersAllowed;
    std::unique_ptr<MarketAwarePoller> _poller;
    std::unique_ptr<ClockTimer> _ticker;
    Snapshot _snapshot;
    QList<OrvexWallPanel> _panels;
    OrvexWallExtras _extras;
    bool _loading;
    bool _failed = false;
    bool _disabled = false;
    int _failures = 0;
    bool _inFlight = false;
    bool _active = false;
    bool _immersiveOpen = false;
    std::optional<QDateTime> _lastUpdate;
    std::optional<int> _clockSeconds;
    QDateTime _clockNotedAt;
    QDateTime _now;
};

} // namespace orvex
