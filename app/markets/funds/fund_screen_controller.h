#pragma once

#include "app/app_export.h"
#include "app/markets/funds/fund_model.h"
#include "app/models/stock.h"

#include <QObject>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvex {

class MarketAwarePoller;
class MarketStatusSource;
class OrvexApi;

struct FundScreenInputs {
    Stock stock;
    bool initialFavorite = false;
    std::function<void()> onFavoritesChanged;
    // Polls start only where timers are allowed (tests step the poller themselves).
    bool timersAllowed = true;
};

// One fund page's state: the overview, the holdings loaded so far, the quote kept fresh while
// the page is active, and the favourite flag.
class ORVEX_APP_EXPORT FundScreenController : public QObject {
    Q_OBJECT
public:
    FundScreenController(OrvexApi &api, MarketStatusSource &marketStatus, FundScreenInputs inputs,
        QObject *parent = nullptr);
    ~FundScreenController() override;

    const std::optional<FundOverview> &overview() const { return _overview; }
    const Stock &stock() const { return _stock; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &quoteWarning() const { return _quoteWarning; }
    const QList<FundHolding> &holdings() const { return _holdings; }
    // Raised whenever the holdings are replaced rather than appended to.
    int holdingsEpoch() const { return _holdingsEpoch; }
    qint64 holdingsCount() const { return _holdingsCount; }
    bool loadingMore() const { return _loadingMore; }
    const std::optional<QString> &holdingsError() const { return _holdingsError; }
    bool favorite() const;
    bool favoriteSaving() const;
    const MarketAwarePoller &poller() const { return *_poller; }
    OrvexApi &api() const { return _api; }

    // (Re)loads the overview and the first quote.
    void load();
    void loadMoreHoldings();
    void toggleFavorite();
    // The poller's tick: a quiet quote refresh.
    void pollQuote();
    // The page is current and uncovered; the quote polls only then.
    void setActive(bool active);

Q_SIGNALS:
    void changed();
    // A transient message (favourite changes) for `milliseconds`.
    void message(const QString &text, int milliseconds);

private:
    bool isCurrentLoad(const QString &symbol, int token) const;
    QCoro::Task<> runLoad(QString symbol, int token);
    QCoro::Task<> refreshQuote(QString symbol, int token, bool reportFailure);
    QCoro::Task<> runLoadMore(QString symbol, int token);
    void syncPoller();

    OrvexApi &_api;
    FundScreenInputs _inputs;
    std::optional<FundOverview> _overview;
    Stock _stock;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _quoteWarning;
    QList<FundHolding> _holdings;
    int _holdingsEpoch = 0;
    qint64 _holdingsCount = 0;
    bool _loadingMore = false;
    std::optional<QString> _holdingsError;
    MarketAwarePoller *_poller;
    bool _quoteInFlight = false;
    bool _active = false;
    int _loadToken = 0;
};

} // namespace orvex
