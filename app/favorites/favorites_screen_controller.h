#pragma once

#include "app/app_export.h"
#include "app/favorites/favorites_screen_view.h"
#include "app/models/spark_series.h"
#include "app/models/stock.h"
#include "base/clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class FavoritesStore;
class OrvexApi;
class QuoteFeed;

// The favourites page's state: full loads of favourites and quotes in parallel (ordered by a
// load generation), the sparklines, the live quotes with their polling fallback, and the stars
// toggled on the page. A failed load keeps the list it had and reports the failure. Stars follow
// the client's favourites store: a change made elsewhere lists a new favourite at once and
// reloads the list once the server has taken it.
class ORVEX_APP_EXPORT FavoritesScreenController : public QObject {
    Q_OBJECT
public:
    FavoritesScreenController(OrvexApi &api, FavoritesStore &favorites, Millis quoteRefreshInterval,
        QObject *parent = nullptr);
    ~FavoritesScreenController() override;

    // Starts the live quotes while the page is on screen, stops them otherwise.
    void setActive(bool active);
    void load();
    // The feed's fallback poll.
    void refreshQuotes();
    void loadSparklines();
    void toggleStar(const Stock &stock);
    void setSort(FavoritesSort sort);

    // The loaded favourites.
    const QList<Stock> &stocks() const { return _stocks; }
    // The loaded favourites and, after them, the ones being added elsewhere.
    QList<Stock> listed() const;
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &quoteWarning() const { return _quoteWarning; }
    const std::optional<QString> &asOf() const { return _asOf; }
    const std::optional<QString> &marketSessionLabel() const { return _marketSessionLabel; }
    FavoritesSort sort() const { return _sort; }
    int loadGeneration() const { return _loadGeneration; }
    const QHash<QString, SparkSeries> &sparks() const { return _sparks; }
    // The listed symbols whose star is empty.
    QSet<QString> unstarred() const;
    bool isStarred(const QString &symbol) const;
    bool isStarPending(const QString &symbol) const;
    // The listed stocks whose star is still filled.
    QList<Stock> starred() const;
    QList<Stock> sortedStocks() const;
    QuoteFeed &feed() const { return *_feed; }
    // The footer's quote status.
    QString quoteStatus() const;

Q_SIGNALS:
    void changed();
    // A star change the server refused; the star is back as it was.
    void starFailed(const QString &message);

private:
    QCoro::Task<> runLoad(int generation);
    QCoro::Task<> runRefreshQuotes(int generation);
    QCoro::Task<> runSparkline(QString symbol, int generation);
    QCoro::Task<> runToggleStar(Stock stock, bool add);
    void liveQuotesChanged();
    // A change the server took: one made elsewhere reloads the list.
    void favoriteSaved(const QString &symbol);

    QPointer<OrvexApi> _api;
    FavoritesStore &_favorites;
    std::unique_ptr<QuoteFeed> _feed;
    QList<Stock> _stocks;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _quoteWarning;
    std::optional<QString> _asOf;
    std::optional<QString> _marketSessionLabel;
    FavoritesSort _sort = FavoritesSort::symbol;
    int _loadGeneration = 0;
    QHash<QString, SparkSeries> _sparks;
    // The star changes this page sent that are on their way.
    QSet<QString> _pendingStars;
    bool _quotesRefreshing = false;
    std::optional<QuoteFeedState> _lastFeedState;
};

} // namespace orvex
