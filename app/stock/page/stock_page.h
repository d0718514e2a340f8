#pragma once

#include "app/app_export.h"

#include <QString>
#include <boost/json/fwd.hpp>

#include <functional>

class QWidget;

namespace orvex {

class MarketStatusSource;
class OrvexApi;
class PageHost;
class Stock;
struct PageContext;
struct StockCardContext;

// The screen of an ETF or mutual fund, shown in place of the stock's.
using FundScreenFactory = std::function<QWidget *(const StockCardContext &cards,
    MarketStatusSource &marketStatus, const Stock &stock, bool initialFavorite)>;
// The page of a futures contract, shown in place of the stock's; `openStock` opens another
// instrument from it.
using CommodityScreenFactory = std::function<QWidget *(const PageContext &context,
    const Stock &stock, bool initialFavorite, std::function<void(const Stock &)> openStock)>;

// Keeps the detail answer that showed a symbol to be a futures contract, for its page to take.
using CommodityProbeKeeper
    = std::function<void(OrvexApi &api, const QString &symbol, const boost::json::object &answer)>;

// What the stock page hands to Panels: add the stock (a section, "chart", or the company when
// none) to a panel, or compare it with its peers, from `view`; open the company's thesis.
struct StockPanelHooks {
    std::function<void(
        QWidget *view, const QString &symbol, std::optional<QString> section, bool comparePeers)>
        addToPanel;
    std::function<void(QWidget *view, const QString &symbol)> openThesis;
};

// Screens of other kinds of instrument; without one, its kind opens the stock screen.
struct InstrumentScreens {
    FundScreenFactory fund;
    CommodityScreenFactory commodity;
    CommodityProbeKeeper keepCommodityProbe;
    StockPanelHooks panels;
};

// The stock page: a fresh screen for each opening of a stock, named and tagged "openKey"
// "stock-<opening>"; another visit of the same opening only brings a newly asked section
// forward. The shell shows it only with a stock open. An ETF or fund opens its screen of
// `screens` instead, named "fund-<SYMBOL>", and a futures contract its page.
ORVEX_APP_EXPORT PageHost *makeStockPage(
    const PageContext &context, InstrumentScreens screens = {});

} // namespace orvex
