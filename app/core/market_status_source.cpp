/*
 * Keeps the last known market status and refreshes it periodically while at least one holder is
 * registered. Overlapping refreshes share one fetch, whose result is stored and announced through
 * changed() only when it differs in a way the code compares. Failed fetches leave the stored
 * status as it was.
 */
#include "app/core/market_status_source.h"

#include "app/core/attached.h"
#include "app/core/endpoints/market_status_endpoints.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

MarketStatusSource::MarketStatusSource(Fetch fetch, Clock &clock, QObject *parent)
    : QObject(parent), _fetch(std::move(fetch)), _clock(clock)
{
}

MarketStatusSource &MarketStatusSource::of(OrvexApi &api)
{
    return attached<MarketStatusSource>(api, [&api] {
        QPointer<OrvexApi> client(&api);
        return new MarketStatusSource(
            [client]() -> QCoro::Task<MarketStatus> {
                if (!client)
                    throw std::runtime_error("the client is gone");
                return endpoints::fetchMarketStatus(*client);
            },
            api.clock());
    });
}

std::optional<bool> MarketStatusSource::marketOpen() const
{
    if (!_status)
        return std::nullopt;
    return _status->isOpen();
}

void MarketStatusSource::retain()
{
    ++_holders;
    if (_holders == 1) {
        _refreshTimer = _clock.repeating(kRefreshInterval, this, [this] { refresh(); });
        // The first holder refreshes even when a status is stored, since it may have aged while no
        // timer ran.
        refresh();
    } else if (!_status) {
        refresh();
    }
}

void MarketStatusSource::release()
{
    // A surplus release is ignored, which keeps the count from going below zero.
    if (_holders == 0)
        return;
    if (--_holders == 0)
        _refreshTimer.reset();
}

SharedResult<> MarketStatusSource::refresh()
{
    if (_inFlight)
        return *_inFlight;
    SharedResult<> done;
    // Set before the task is spawned, because the task clears it when it finishes.
    _inFlight = done;
    spawn(this, fetchInto(done), [](std::exception_ptr) {});
    return done;
}

QCoro::Task<> MarketStatusSource::fetchInto(SharedResult<> done)
{
    // The source may be destroyed during the await, so members are touched afterwards only through
    // this check.
    QPointer<MarketStatusSource> self(this);
    std::optional<MarketStatus> fetched;
    try {
        auto fetch = _fetch();
        fetched = co_await fetch;
    } catch (...) {
        // The last good status stays.
    }
    if (self) {
        // Cleared before store(), so a changed() listener that calls refresh() starts a new fetch.
        _inFlight.reset();
        if (fetched)
            store(std::move(*fetched));
    }
    // Reached after success, failure or destruction alike, so waiters learn that the fetch ended,
    // not that it worked.
    done.setDone();
}

void MarketStatusSource::store(MarketStatus status)
{
    const QDateTime now = _clock.now();
    // Both summaries use the same moment, so the passing of time alone does not count as a
    // difference.
    const bool differs = !_status || _status->isOpen() != status.isOpen()
        || _status->summary(now) != status.summary(now)
        || _status->venueSignature() != status.venueSignature();
    _status = std::move(status);
    if (differs)
        Q_EMIT changed();
}

} // namespace orvex

#include "moc_market_status_source.cpp"
