#pragma once

#include "app/app_export.h"
#include "app/core/quote_stream_status.h"
#include "app/markets/commodities/commodity_math.h"
#include "app/models/stock.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
class QuoteFeed;

// What the page is opened with and the hand-offs it may make; absent callbacks hide or disable
// what they would serve.
struct DetailScreenInputs {
    Stock stock;
    bool initialFavorite = false;
    std::function<void()> onFavoritesChanged;
    // Reopen the symbol as the kind the overview reported (ETF or fund).
    std::function<void(StockKind)> onKindResolved;
    // The symbol is a commodity; the answer is handed on so that the commodity page reuses it.
    std::function<void(const boost::json::object &answer)> onCommodityDetected;
    std::function<void(const QString &sectionId)> onAddSectionToPanel;
};

// The stock page's state: the overview load, the quote (one request per load, then the live
// feed with its fallback poll), the commodity and fund hand-overs, the favourite and the panel
// capabilities. Every answer is checked against the load that asked for it.
class ORVEX_APP_EXPORT DetailScreenController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kOpenPollInterval {1000};

    DetailScreenController(OrvexApi &api, DetailScreenInputs inputs, QObject *parent = nullptr);
    ~DetailScreenController() override;

    // Starts the panel capabilities, the first load and the feed.
    void start();
    // A new load (also the page's refresh); never awaited by callers.
    void load();
    void toggleFavorite();
    // New inputs from the shell: another client rebuilds the feed and reloads the panel
    // capabilities; another client or symbol reloads the page.
    void update(OrvexApi &api, DetailScreenInputs inputs);

    OrvexApi &api() const;
    const DetailScreenInputs &inputs() const { return _inputs; }
    const Stock &stock() const { return _stock; }
    // As the client's favourites store knows it; a change on its way shows once it is saved.
    bool favorite() const;
    bool favoriteSaving() const;
    bool loading() const { return _loading; }
    bool redirected() const { return _redirected; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &quoteWarning() const { return _quoteWarning; }
    const boost::json::object &overviewData() const { return _overviewData; }
    const QString &overviewStatus() const { return _overviewStatus; }
    const std::optional<QString> &asOf() const { return _asOf; }
    int loadToken() const { return _loadToken; }
    // "Reconnecting…" or "Delayed quotes" while the feed says so.
    std::optional<QString> feedNotice() const;
    const QuoteFeed &feed() const { return *_feed; }
    // The add-to-panel action of a section, or none.
    std::function<void()> sectionAction(const QString &sectionId) const;

Q_SIGNALS:
    void changed();
    // A transient message and how long it stays.
    void message(const QString &text, int milliseconds);

private:
    bool isCurrentLoad(const QString &symbol, int token) const;
    QCoro::Task<> runLoad(QString symbol, int token);
    void finishLoad(const QString &symbol, int token);
    QCoro::Task<> refreshQuote(QString symbol, int token, bool reportFailure);
    QCoro::Task<> probeCommodity(QString symbol, int token);
    QCoro::Task<> loadPanelSections();
    void buildFeed();
    void followFavorites();
    void pollQuote();
    void onLiveQuote();

    QPointer<OrvexApi> _api;
    DetailScreenInputs _inputs;
    boost::json::object _overviewData;
    Stock _stock;
    bool _loading = true;
    QSet<QString> _panelSections;
    bool _chartPanelEnabled = false;
    QMetaObject::Connection _favoritesFollowed;
    std::optional<QString> _error;
    std::optional<QString> _quoteWarning;
    std::optional<QString> _asOf;
    QString _overviewStatus = QStringLiteral("available");
    std::unique_ptr<QuoteFeed> _feed;
    bool _quoteRefreshing = false;
    int _loadToken = 0;
    int _panelGeneration = 0;
    std::optional<QuoteFeedState> _lastFeedState;
    bool _redirected = false;
};

} // namespace orvex
