#pragma once

#include "app/app_export.h"
#include "app/core/event_stream_calls.h"
#include "app/core/json_arena.h"
#include "app/core/json_read.h"
#include "app/core/live_quote.h"
#include "app/core/market_status_source.h"
#include "app/core/quote_claim.h"
#include "app/core/quote_stream_status.h"
#include "app/core/quote_stream_transport.h"
#include "base/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// One live quote stream per client, shared by every screen: subscribed to the union of the
// symbols claimed, changed in place as claims change, open only while the application is
// visible and the market not known to be closed. Reconnects with back-off and rests a minute
// after three failures in a row. `changed` follows every status change at once and quote
// changes at most once per 250 ms.
class ORVEX_APP_EXPORT QuoteSource : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kSubscriptionDebounce {250};
    static constexpr Millis kNotificationCooldown {250};
    static constexpr Millis kUnavailableRetry {60 * 1000};
    static constexpr int kFailuresBeforeUnavailable = 3;
    // Uniform in [0, 1): the jitter of the reconnect delay.
    using Random = std::function<double()>;

    // Without a transport the source never connects and reports `disabled`.
    QuoteSource(MarketStatusSource &market, std::unique_ptr<QuoteStreamTransport> transport,
        Random random, QObject *parent = nullptr);
    ~QuoteSource() override;

    // The client's source, created on first use; under the test binding it has no transport.
    static QuoteSource &of(OrvexApi &api);

    std::unique_ptr<QuoteClaim> claim(const QStringList &symbols);
    // The union of all claims, sorted.
    QStringList symbols() const;
    // The stored quote of the symbol's upper-case form.
    std::optional<LiveQuote> quote(const QString &symbol) const;
    QuoteStreamStatus status() const { return _status; }
    bool appVisible() const { return _appVisible; }
    void setAppVisible(bool visible);
    MarketStatusSource *market() const { return _market; }
    // Stream failures in a row; a snapshot resets the count.
    int failures() const { return _failures; }

    // The wait before reconnecting after the `failures`-th failure in a row: 1 s doubling per
    // failure up to 30 s, of which a random half to all is used.
    static Millis backoffDelay(int failures, double random);

Q_SIGNALS:
    void changed();

private:
    friend class QuoteClaim;

    void reconcile();
    void forget(QuoteClaim *claim);
    void open(const QStringList &symbols);
    void close();
    bool current(quint64 generation) const { return _stream && _generation == generation; }
    void onEvent(const SseEvent &event);
    void drop();
    void resynchronise();
    void applyQuotes(const json::Object &data, bool snapshot);
    void notifyQuotes();
    void scheduleUpdate();
    QCoro::Task<> sendUpdate();
    void setStatus(QuoteStreamStatus status);

    QPointer<MarketStatusSource> _market;
    std::unique_ptr<QuoteStreamTransport> _transport;
    Random _random;
    Clock &_clock;
    QList<QuoteClaim *> _claims;
    QHash<QString, LiveQuote> _quotes;
    QuoteStreamStatus _status = QuoteStreamStatus::idle;
    bool _appVisible = true;
    bool _marketHeld = false;
    std::optional<SseStream> _stream;
    // Counts opened and closed streams; events of an earlier one are ignored.
    quint64 _generation = 0;
    QStringList _subscribed;
    std::optional<QString> _streamId;
    std::optional<qint64> _lastSeq;
    int _failures = 0;
    bool _unavailable = false;
    std::unique_ptr<ClockTimer> _reconnectTimer;
    std::unique_ptr<ClockTimer> _debounceTimer;
    std::unique_ptr<ClockTimer> _unavailableTimer;
    std::unique_ptr<ClockTimer> _cooldownTimer;
    bool _notificationPending = false;
    json::JsonArena _arena;
};

} // namespace orvex
