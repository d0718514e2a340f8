#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/commodity_math.h"
#include "app/markets/commodities/contract/commodity_positioning.h"
#include "app/markets/commodities/contract/commodity_seasonality.h"
#include "app/models/chart_overlays.h"
#include "app/models/stock.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orvex {

class FavoritesStore;
class MarketAwarePoller;
class MarketStatusSource;
class OrvexApi;

// The stock page's commodity probe hands its detail answer on through this per-client slot, so
// that the contract page opening next does not ask again.
ORVEX_APP_EXPORT void stashCommodityProbe(
    OrvexApi &api, const QString &symbol, const boost::json::object &answer);
// The stored answer when it is for `symbol` (trimmed, upper case) and younger than 15 s; the
// slot is cleared in every case.
ORVEX_APP_EXPORT std::optional<boost::json::object> takeCommodityProbe(
    OrvexApi &api, const QString &symbol);

// One entry of the flattened commodities snapshot.
struct SiblingEntry {
    QString category;
    CommodityQuote quote;
};

// The page of one futures contract: its detail (polled 3 s open / 60 s closed once shown),
// the snapshot of its siblings when it needs them, the volume, the positioning and seasonality
// (once, and on retry), the favourite, and the chart's overlays. Stores nothing.
class ORVEX_APP_EXPORT CommodityDetailController : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        Stock stock;
        bool initialFavorite = false;
        std::function<void()> onFavoritesChanged;
        // The sentence of a favourite change, for a snack bar: (text, milliseconds).
        std::function<void(const QString &text, int milliseconds)> showMessage;
    };
    CommodityDetailController(OrvexApi &api, MarketStatusSource &marketStatus,
        FavoritesStore &favorites, Inputs inputs, bool timersAllowed, QObject *parent = nullptr);
    ~CommodityDetailController() override;

    const QString &symbol() const { return _symbol; }
    const Stock &stock() const { return _inputs.stock; }
    const std::optional<CommodityQuote> &quote() const { return _quote; }
    // The failure of the first load while nothing is shown: its text and HTTP status.
    const std::optional<QString> &error() const { return _error; }
    std::optional<int> errorStatus() const { return _errorStatus; }
    const QList<SiblingEntry> &list() const { return _list; }
    bool listLoaded() const { return _listLoaded; }
    const std::optional<QDateTime> &listAsOf() const { return _listAsOf; }
    std::optional<double> volume() const { return _volume; }
    bool favorite() const { return _favorite; }
    bool favoriteBusy() const { return _favoriteBusy; }
    bool signedIn() const;
    const ChartOverlayPrefs &overlays() const { return _overlays; }
    const std::optional<CommodityPositioning> &cot() const { return _cot; }
    std::optional<CotStatus> cotStatus() const { return _cotStatus; }
    const std::optional<CommoditySeasonality> &seasonality() const { return _seasonality; }
    std::optional<SeasonalityStatus> seasonalityStatus() const { return _seasonalityStatus; }
    int inFlight() const { return _inFlight; }
    bool polling() const;

    // Derived values of the shown state.
    QString category() const;
    std::optional<CommodityQuote> listQuote(const QString &symbol) const;
    // The contract's complex without the micro contracts, this contract's own quote in its
    // place; none until the snapshot and a quote are there or outside the three complexes.
    std::optional<QList<CommodityQuote>> complexSet() const;
    std::optional<RelatedContracts> related() const;
    QStringList compareCandidates() const;
    bool needsList() const;

    // The quote load; a poll refreshes only a shown page and never overlaps a load.
    void run(bool poll = false);
    void loadCot();
    void loadSeasonality();
    void toggleFavorite();
    // Replaces the chart's overlays with the given changes; nothing is stored.
    void setOverlays(const ChartOverlayPrefs::Changes &changes);
    // Adds a compared symbol (at most three) or, with an empty symbol, clears them.
    void compare(const QString &symbol);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runLoad(bool poll, int token);
    QCoro::Task<> runCot(int token);
    QCoro::Task<> runSeasonality(int token);
    QCoro::Task<> runToggle();
    QCoro::Task<> runFavoriteLookup();

    OrvexApi &_api;
    FavoritesStore &_favorites;
    Inputs _inputs;
    QString _symbol;
    std::optional<CommodityQuote> _quote;
    std::optional<QString> _error;
    std::optional<int> _errorStatus;
    QList<SiblingEntry> _list;
    bool _listLoaded = false;
    std::optional<QDateTime> _listAsOf;
    std::optional<double> _volume;
    bool _favorite;
    bool _favoriteBusy = false;
    bool _favoriteTouched = false;
    ChartOverlayPrefs _overlays;
    std::optional<CommodityPositioning> _cot;
    std::optional<CotStatus> _cotStatus = CotStatus::loading;
    int _cotGeneration = 0;
    std::optional<CommoditySeasonality> _seasonality;
    std::optional<SeasonalityStatus> _seasonalityStatus = SeasonalityStatus::loading;
    int _seasonalityGeneration = 0;
    std::unique_ptr<MarketAwarePoller> _poller;
    int _generation = 0;
    int _inFlight = 0;
};

} // namespace orvex
