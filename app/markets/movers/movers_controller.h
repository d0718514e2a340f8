#pragma once

#include "app/app_export.h"
#include "app/markets/movers/movers_view.h"
#include "app/models/spark_series.h"
#include "base/clock.h"

#include <QByteArray>
#include <QObject>
#include <boost/json/object.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class MarketAwarePoller;
class MarketStatusSource;
class OrvexApi;

struct MoversPolling {
    Millis open {1000};
    Millis closed {60000};
    // Visible sparklines are all fetched again after this much polling.
    Millis sparklineRefresh {60000};
    bool timersAllowed = true;
};

// The movers page's state: the answer with its sort and expanded sections, polls that skip an
// unchanged answer, and the intraday sparklines of the rows in view (four requests at a time).
class ORVEX_APP_EXPORT MoversController : public QObject {
    Q_OBJECT
public:
    MoversController(OrvexApi &api, MarketStatusSource &marketStatus, MoversPolling polling,
        QObject *parent = nullptr);
    ~MoversController() override;

    const std::optional<MoversData> &data() const { return _data; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    bool isEmpty() const;
    const QSet<QString> &expanded() const { return _expanded; }
    MoverSectionSortState sort(const QString &section) const { return _sorts.value(section); }
    // The section's rows in their sort order, all or the top 4 as expanded.
    QList<MoverStock> shownRows(const QString &section) const;
    const QHash<QString, SparkSeries> &sparklines() const { return _sparklines; }
    bool polling() const;
    bool sparklinesLoading() const { return _loaderRunning; }
    bool pollInFlight() const { return _polling; }

    void setActive(bool active);
    void load();
    void poll();
    void changeSort(const QString &section, MoverSortColumn column);
    void toggleSection(const QString &section);

Q_SIGNALS:
    // Loading, failure, data, sort or expanded sections changed: rebuild.
    void changed();
    // A sparkline arrived; only its cell changes.
    void sparklineChanged(const QString &symbol);

private:
    QCoro::Task<> runLoad(int generation);
    QCoro::Task<> runPoll();
    QCoro::Task<> runSparklines();
    QCoro::Task<> sparklineWorker(QStringList *queue);
    void syncSparklines(bool refetchAll = false);
    QCoro::Task<> runSave(QString value);
    void applyAnswer(const boost::json::object &answer, bool resetExpanded);

    OrvexApi &_api;
    MoversPolling _options;
    std::unique_ptr<MarketAwarePoller> _poller;
    std::optional<MoversData> _data;
    bool _loading = true;
    std::optional<QString> _error;
    QSet<QString> _expanded;
    MoverSorts _sorts;
    int _generation = 0;
    bool _active = false;
    bool _polling = false;
    QByteArray _lastAnswerText;
    QHash<QString, SparkSeries> _sparklines;
    bool _loaderRunning = false;
    bool _pendingRequest = false;
    bool _pendingRefetchAll = false;
    int _pollTicks = 0;
    QSet<QString> _requested;
};

} // namespace orvex
