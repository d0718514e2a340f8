#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "app/models/market_status.h"
#include "base/clock.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// The market's state shared by every screen of one client: refreshed every 15 s while anybody
// holds it; `changed` is emitted only when what the screens show would change (open flag,
// session summary, which venues are open).
class ORVEX_APP_EXPORT MarketStatusSource : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kRefreshInterval {15 * 1000};
    // Fetches the status; a failure leaves the last good status in place.
    using Fetch = std::function<QCoro::Task<MarketStatus>()>;

    MarketStatusSource(Fetch fetch, Clock &clock, QObject *parent = nullptr);

    // The client's source, created on first use; it lives as long as the client.
    static MarketStatusSource &of(OrvexApi &api);

    // Nothing until the first successful fetch; kept when the last holder lets go.
    const std::optional<MarketStatus> &status() const { return _status; }
    // The market's open flag; nothing while the state is unknown.
    std::optional<bool> marketOpen() const;
    int holders() const { return _holders; }
    Clock &clock() const { return _clock; }

    void retain();
    void release();
    // Fetches now unless a fetch is in flight; completes when the fetch in flight does.
    SharedResult<> refresh();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> fetchInto(SharedResult<> done);
    void store(MarketStatus status);

    Fetch _fetch;
    Clock &_clock;
    std::optional<MarketStatus> _status;
    std::unique_ptr<ClockTimer> _refreshTimer;
    std::optional<SharedResult<>> _inFlight;
    int _holders = 0;
};

} // namespace orvex
