#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "base/clock.h"

#include <QObject>
#include <QRect>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;

// POSTs one batch to "/api/v1/client-events" within 1 s, only under the session it was built
// in: a changed user record, id or cookie fails it with "Telemetry session changed." (401).
ORVEX_APP_EXPORT QCoro::Task<> sendClientEvents(OrvexApi &api, boost::json::array events);

// Collects the panels workspace's usage events of an allow-list for the signed-in account and
// posts them in small batches: at 50 waiting, every 60 s, and (for at most 2 s) at exit.
// Nothing is stored on disk; events that cannot be sent are lost.
class ORVEX_APP_EXPORT ClientEventsReporter : public QObject {
    Q_OBJECT
public:
    // Posts one batch (a list of {"name", "props"} objects).
    using SendEvents = std::function<QCoro::Task<>(boost::json::array events)>;
    // The signed-in user's "id", nothing while signed out.
    using AccountId = std::function<std::optional<boost::json::value>()>;

    static constexpr qsizetype kQueueLimit = 200;
    static constexpr qsizetype kFlushAt = 50;
    static constexpr qsizetype kBatchEvents = 100;
    static constexpr qsizetype kBatchBytes = 8192;
    static constexpr Millis kFlushInterval {60 * 1000};
    static constexpr Millis kSendLimit {1000};
    static constexpr Millis kExitLimit {2000};

    // A disabled reporter records, flushes and times nothing.
    ClientEventsReporter(AccountId accountId, SendEvents send, Clock &clock, bool enabled,
        QObject *parent = nullptr);
    ~ClientEventsReporter() override;

    // The panels screen's reporter: posts through `api`, follows its account, and is enabled
    // outside tests.
    static std::unique_ptr<ClientEventsReporter> forApi(OrvexApi &api);

    // Queues one event when its name is allowed and its properties are exactly the allowed
    // ones with valid values; anything else is ignored silently.
    void record(const QString &name, const boost::json::object &props);
    QCoro::Task<> flush();
    // `flush`, bounded by 2 s; failures are ignored.
    QCoro::Task<> flushOnExit();
    void dispose();
    // Drops the queue when the signed-in account is no longer the one the events belong to.
    void checkAccount();

    qsizetype queued() const { return qsizetype(_queue.size()); }
    bool enabled() const { return _enabled && !_disposed; }

    // Whether a property set is one the allow-list accepts for `name`.
    static bool allowed(const QString &name, const boost::json::object &props);

private:
    SharedResult<> startFlush();
    QCoro::Task<> drain();
    std::optional<boost::json::array> takeBatch();
    // Blocks the quitting application until the exit flush has ended.
    void flushBeforeQuit();

    AccountId _accountId;
    SendEvents _send;
    Clock &_clock;
    bool _enabled;
    bool _disposed = false;
    std::deque<boost::json::object> _queue;
    std::unique_ptr<ClockTimer> _timer;
    std::optional<SharedResult<>> _drain;
    std::optional<boost::json::value> _account;
    quint64 _generation = 0;
};

// The "kind" a "widget_viewed" event names for a widget of `type`: the type when it is a known
// one, else "unknown".
ORVEX_APP_EXPORT QString viewedWidgetKind(const QString &type);

// When a widget counts as viewed: at least half of it in view for 3 s without a break.
class ORVEX_APP_EXPORT WidgetAppearance {
public:
    // The visible milliseconds to report, once per uninterrupted appearance.
    std::optional<qint64> sample(const QRectF &widget, const QRectF &viewport, qint64 nowMs);
    void reset();

private:
    std::optional<qint64> _visibleSince;
    bool _reported = false;
};

} // namespace orvex
