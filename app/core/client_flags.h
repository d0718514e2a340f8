#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "base/clock.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace orvex {

class OrvexApi;

// One known per-user client feature flag.
struct ClientFlagDef {
    QString key;
    bool defaultValue = false;
    QString description;
};

// The client feature flags of the signed-in user: the known flags and the server's values.
class ORVEX_APP_EXPORT ClientFlagSet {
public:
    static const std::vector<ClientFlagDef> &defs();

    // The adopted value of a known key, else its default; unknown keys are false.
    bool value(const QString &key) const;
    // Takes the known keys whose values are booleans from `raw`; true when anything changed.
    bool adopt(const boost::json::value &raw);
    void reset() { _values.clear(); }

private:
    QMap<QString, bool> _values;
};

// Keeps the flags fresh: every 10 min, and on return to the foreground when the last refresh
// started 60 s or more ago. One refresh runs at a time and is shared by both triggers.
class ORVEX_APP_EXPORT ClientFlagRefresher : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kInterval {10 * 60 * 1000};
    static constexpr Millis kResumeThreshold {60 * 1000};

    ClientFlagRefresher(OrvexApi &api, Clock &clock, QObject *parent = nullptr);
    ~ClientFlagRefresher() override;

    void start();
    void onResumed();
    SharedResult<> refresh();
    void dispose();

private:
    static QCoro::Task<> run(QPointer<ClientFlagRefresher> self, QPointer<OrvexApi> api);

    QPointer<OrvexApi> _api;
    Clock &_clock;
    std::unique_ptr<ClockTimer> _timer;
    std::optional<qint64> _lastRefreshMs;
    std::optional<SharedResult<>> _inFlight;
    bool _disposed = false;
};

} // namespace orvex
