#pragma once

#include "app/app_export.h"

#include <functional>

class QWidget;

namespace orvex {

class MarketStatusSource;
class PageHost;
class Stock;
struct PageContext;
struct StockCardContext;

// The screen of an ETF or mutual fund, shown in place of the stock's.
using FundScreenFactory = std::function<QWidget *(const StockCardContext &cards,
    MarketStatusSource &marketStatus, const Stock &stock, bool initialFavorite)>;

// The stock page: a fresh screen for each opening of a stock, named and tagged "openKey"
// "stock-<opening>"; another visit of the same opening only brings a newly asked section
// forward. The shell shows it only with a stock open. With `fundScreen`, an ETF or fund opens
// that screen instead, named "fund-<SYMBOL>".
ORVEX_APP_EXPORT PageHost *makeStockPage(
    const PageContext &context, FundScreenFactory fundScreen = {});

} // namespace orvex
