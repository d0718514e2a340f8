#pragma once

#include "app/app_export.h"
#include "app/core/quote_stream_status.h"
#include "app/models/spark_series.h"
#include "app/models/stock.h"
#include "base/clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class MarketAwarePoller;
class MarketStatusSource;
class OrvexApi;
class QuoteFeed;

// The mini panel's list for one client: a full refresh (favourites, quotes and every sparkline)
// every 60 s, quotes from the live stream with a polling fallback, and the sort choice.
class ORVEX_APP_EXPORT MiniFavoritesController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kQuotePollOpen {1000};
    static constexpr Millis kSparklineRefresh {60 * 1000};

    MiniFavoritesController(OrvexApi &client, bool sortByChange,
        std::function<void(bool sortByChange)> storeSort, QObject *parent = nullptr);
    ~MiniFavoritesController() override;

    void refreshSparklines();
    void refreshQuotes();
    void toggleSort();

    const QList<Stock> &stocks() const { return _stocks; }
    QList<Stock> orderedStocks() const;
    // The stored series of the symbol; empty when none.
    SparkSeries spark(const QString &symbol) const { return _sparks.value(symbol); }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    bool sortByChange() const { return _sortByChange; }
    // Open while the market status says so; closed also while it is unknown.
    bool marketOpen() const;
    QString footerStatus() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runFullRefresh();
    QCoro::Task<> runQuoteRefresh();
    void liveQuotesChanged();
    void showStocks(QList<Stock> stocks);

    QPointer<OrvexApi> _client;
    QPointer<MarketStatusSource> _market;
    std::unique_ptr<QuoteFeed> _feed;
    std::unique_ptr<MarketAwarePoller> _poller;
    std::function<void(bool)> _storeSort;
    QList<Stock> _stocks;
    QHash<QString, SparkSeries> _sparks;
    bool _loading = true;
    std::optional<QString> _error;
    bool _sortByChange;
    bool _quotesInFlight = false;
    bool _fullRefreshInFlight = false;
    std::optional<QuoteFeedState> _lastFeedState;
};

} // namespace orvex
