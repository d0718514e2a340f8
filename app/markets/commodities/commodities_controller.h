#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/commodity_math.h"
#include "app/models/commodities.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orvex {

class MarketAwarePoller;
class MarketStatusSource;
class OrvexApi;

// The commodities overview's state: one full load with the benchmark series, then quote polls
// (3 s open, 60 s closed) while the page is active. Overlapping loads are settled by a token;
// polls never overlap a load or each other.
class ORVEX_APP_EXPORT CommoditiesController : public QObject {
    Q_OBJECT
public:
    CommoditiesController(OrvexApi &api, MarketStatusSource &marketStatus, bool timersAllowed,
        QObject *parent = nullptr);
    ~CommoditiesController() override;

    // Energy, metals and agriculture, in that order, each with at least one quote.
    const QList<CommodityCategory> &categories() const { return _categories; }
    const QList<CommodityBenchmark> &benchmarks() const { return _benchmarks; }
    const std::optional<QDateTime> &asOf() const { return _asOf; }
    bool loading() const { return _loading; }
    // The last full load's failure while no poll has brought data since.
    const std::optional<QString> &error() const { return _error; }
    BenchmarkPeriod period() const { return _period; }
    const QString &group() const { return _group; }
    bool polling() const;

    void setActive(bool active);
    void setPeriod(BenchmarkPeriod period);
    void setGroup(const QString &group);
    // The full load, also the retry and refresh.
    void load();
    // The timer's tick: a background refresh of the quotes.
    void poll();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runLoad(int token);
    QCoro::Task<> runPoll();

    OrvexApi &_api;
    std::unique_ptr<MarketAwarePoller> _poller;
    bool _timersAllowed;
    bool _active = false;
    QList<CommodityCategory> _categories;
    QList<CommodityBenchmark> _benchmarks;
    std::optional<QDateTime> _asOf;
    bool _loading = true;
    std::optional<QString> _error;
    bool _pollRunning = false;
    int _loadToken = 0;
    BenchmarkPeriod _period = BenchmarkPeriod::sixMonths;
    QString _group = QStringLiteral("All");
};

// Energy, metals and agriculture from the categories, in that order, those with quotes only.
ORVEX_APP_EXPORT QList<CommodityCategory> complexesOnly(const QList<CommodityCategory> &categories);

} // namespace orvex
