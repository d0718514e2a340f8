/*
 * Keeps the state behind one wall and announces when it has to be drawn again. Becoming active, a
 * poll or the closing of the full-screen copy starts a load; its answer replaces the snapshot, but
 * the panels are rebuilt only if something visible changed. Further earnings pages are kept apart
 * from the snapshot and merged in when panels are built. Both kinds of request are coroutines that
 * may outlive the controller, so each checks that it is still there before touching members.
 */
#include "app/markets/wall/orvex_wall_controller.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/wall_endpoints.h"
#include "app/core/market_aware_poller.h"
#include "app/core/orvex_api.h"
#include "app/markets/wall/orvex_wall_view.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

using std::chrono::seconds;

Millis openInterval(const OrvexWallController::Snapshot &snapshot)
{
    return seconds(snapshot ? snapshot->pollOpenSeconds : 10);
}

Millis closedInterval(const OrvexWallController::Snapshot &snapshot)
{
    return seconds(snapshot ? snapshot->pollClosedSeconds : 60);
}

} // namespace

OrvexWallController::OrvexWallController(OrvexApi &api, MarketStatusSource &marketStatus,
    Snapshot initial, bool timersAllowed, QObject *parent)
    : QObject(parent),
      _api(api),
      _clock(api.clock()),
      _timersAllowed(timersAllowed),
      _snapshot(std::move(initial)),
      _loading(!_snapshot),
      _now(_clock.now())
{
    _poller = std::make_unique<MarketAwarePoller>(
        marketStatus, [this] { load(true); }, openInterval(_snapshot), closedInterval(_snapshot));
    // Panels are ready before anyone can connect to the signals, so nothing is emitted here.
    if (_snapshot) {
        _lastUpdate = _now;
        noteClock(*_snapshot);
        _panels = orvexWallPanels(*_snapshot, _extras, _now);
    }
}

OrvexWallController::~OrvexWallController() = default;

std::optional<int> OrvexWallController::exchangeSeconds() const
{
    if (!_clockSeconds)
        return std::nullopt;
    // The time the snapshot told, plus what has passed between noting it and the last tick. It
    // stands still while the ticker is stopped.
    return orvexWallClockAt(
        *_clockSeconds, std::chrono::duration_cast<seconds>(Millis(_clockNotedAt.msecsTo(_now))));
}

bool OrvexWallController::polling() const
{
    return _poller->isRunning();
}

void OrvexWallController::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    // With a snapshot on screen the refresh is quiet; without one the loading view may show.
    if (active)
        load(bool(_snapshot));
    syncTimers();
}

void OrvexWallController::setImmersiveOpen(bool open)
{
    if (open == _immersiveOpen)
        return;
    _immersiveOpen = open;
    syncTimers();
    Q_EMIT rebuilt();
    // Polls were stopped while the copy was open, so what is shown here may be old.
    if (!open && _snapshot)
        load(true);
}

void OrvexWallController::load(bool quiet)
{
    // A call during a running load is dropped, not queued; the answer under way serves both.
    if (_inFlight)
        return;
    _inFlight = true;
    spawn(this, runLoad(quiet), ignoreFailure);
}

QCoro::Task<> OrvexWallController::runLoad(bool quiet)
{
    // Must be taken before the first suspension; afterwards `this` may be gone.
    const QPointer<OrvexWallController> alive(this);
    // Remembered now because a success resets the count, and the end of a visible failure needs a
    // rebuild.
    const bool wasFailing = _failures >= 2;
    if (!quiet && !_snapshot && (!_loading || _failed)) {
        _loading = true;
        _failed = false;
        Q_EMIT rebuilt();
    }
    std::optional<OrvexWallSnapshot> fresh;
    std::optional<int> failedStatus;
    try {
        auto fetch = endpoints::orvexWall(_api);
        const boost::json::object answer = co_await fetch;
        fresh = OrvexWallSnapshot::fromJson(answer);
    } catch (const ApiFailure &failure) {
        failedStatus = failure.status().value_or(0);
    } catch (const std::exception &) {
        failedStatus = 0;
    }
    if (!alive)
        co_return;
    _inFlight = false;
    if (!fresh) {
        // With nothing to show, the first failure is reported at once, and a 404 means switched
        // off. With a snapshot on screen one lost poll stays silent; the second in a row triggers
        // a single rebuild, and later ones only count.
        if (!_snapshot) {
            _failed = true;
            _loading = false;
            _disabled = failedStatus == 404;
            Q_EMIT rebuilt();
        } else if (++_failures == 2) {
            Q_EMIT rebuilt();
        }
        co_return;
    }
    // Besides new content, a success that ends a failed, loading, disabled or failing state needs
    // a rebuild. The comparison has to come before the old snapshot is replaced.
    const bool changed = !_snapshot || _snapshot->fingerprint != fresh->fingerprint || _failed
        || _loading || _disabled || wasFailing;
    const bool intervalsChanged = !_snapshot || _snapshot->pollOpenSeconds != fresh->pollOpenSeconds
        || _snapshot->pollClosedSeconds != fresh->pollClosedSeconds;
    // Done for unchanged answers too: the fingerprint leaves the clock out, so a new reading alone
    // causes no rebuild.
    _lastUpdate = _clock.now();
    noteClock(*fresh);
    _failures = 0;
    _snapshot = std::make_shared<const OrvexWallSnapshot>(std::move(*fresh));
    if (intervalsChanged) {
        _poller->configure(closedInterval(_snapshot), openInterval(_snapshot));
        Q_EMIT pollingConfigured(openInterval(_snapshot), closedInterval(_snapshot));
    }
    if (changed) {
        _failed = _loading = _disabled = false;
        rebuild();
    }
}

void OrvexWallController::showMore(const QString &date, const QString &signature)
{
    const OrvexWallEarningsDay *day = nullptr;
    if (_snapshot)
        for (const OrvexWallEarningsDay &candidate : _snapshot->earnings.days)
            if (candidate.date == date)
                day = &candidate;
    if (!day)
        return;
    auto extra = _extras.find(date);
    if (extra == _extras.end())
        extra = _extras.insert(date, OrvexWallDayExtra {.signature = signature});
    if (extra->loading)
        return;
    extra->loading = true;
    extra->failed = false;
    // The first request continues from the offset the day itself gave, later ones from where the
    // last page ended.
    const qint64 offset = extra->nextOffset.value_or(day->nextOffset);
    rebuild();
    spawn(this, runShowMore(date, signature, offset), ignoreFailure);
}

// The texts are taken by value because the coroutine outlives the caller's references.
QCoro::Task<> OrvexWallController::runShowMore(QString date, QString signature, qint64 offset)
{
    const QPointer<OrvexWallController> alive(this);
    std::optional<OrvexWallEarningsPage> page;
    try {
        auto fetch = endpoints::orvexWallEarningsDay(_api, date, offset);
        const boost::json::object answer = co_await fetch;
        page = OrvexWallEarningsPage::fromJson(answer);
    } catch (const std::exception &) {
    }
    if (!alive)
        co_return;
    auto extra = _extras.find(date);
    // Dropped meanwhile: the day's own entries changed under it.
    if (extra == _extras.end() || extra->signature != signature)
        co_return;
    extra->loading = false;
    // A stale page counts as a failure: its entries are not added, and the offset stays where it
    // was.
    if (!page || page->stale) {
        extra->failed = true;
    } else {
        extra->entries += page->entries;
        extra->remaining = page->remaining;
        extra->nextOffset = page->nextOffset;
    }
    rebuild();
}

void OrvexWallController::noteClock(const OrvexWallSnapshot &snapshot)
{
    if (const std::optional<int> seconds = snapshot.market.clockSeconds()) {
        _clockSeconds = seconds;
        _now = _clockNotedAt = _clock.now();
    }
}

void OrvexWallController::syncTimers()
{
    if (_active && !_immersiveOpen && _timersAllowed) {
        _poller->start();
        // An already running ticker is kept, so a repeated call does not shift its beat.
        if (!_ticker)
            _ticker = _clock.repeating(seconds(1), this, [this] {
                _now = _clock.now();
                Q_EMIT ticked();
            });
        return;
    }
    _poller->stop();
    _ticker.reset();
}

void OrvexWallController::rebuild()
{
    if (_snapshot)
        _panels = orvexWallPanels(*_snapshot, _extras, _clock.now());
    Q_EMIT rebuilt();
}

} // namespace orvex

#include "moc_orvex_wall_controller.cpp"
