#pragma once

#include "app/models/dividend.h"
#include "app/models/valuation.h"
#include "app/stock/chart/stock_chart_controller.h"
#include "app/stock/financials/financial_history.h"

#include <QString>

#include <functional>

namespace orvex {

class DetailScreenController;
class OrvexApi;
class StockFocusFeed;

// What a stock card is made with, on the stock page or alone in a detail window: the client its
// loads go through and where it sends the user. Hooks left empty hide or disable what they serve.
// A card copies what it needs and keeps no reference to the context.
struct StockCardContext {
    OrvexApi &api;
    // The page's overview load, which the overview cards draw from.
    DetailScreenController *overview = nullptr;
    // The page's focus requests; none in a detail window.
    StockFocusFeed *focus = nullptr;
    // Brings one of the page's sections forward.
    std::function<void(const QString &sectionId)> showSection;
    // Another company's page (a peer).
    std::function<void(const QString &symbol)> openStock;
    // Outside addresses: the company's website and an analyst change's news.
    std::function<void(const QString &address)> openWebsite;
    std::function<void(const QString &address)> openNews;
    ChartRangeMemory chartRanges;
    FinancialHistoryMemory financialHistory;
    // Loaded verdicts, for the bars of a window.
    std::function<void(const OrvexValData &data)> onValuation;
    std::function<void(const DividendData &data)> onDividend;

    // Without the page's overview a card is alone in a detail window: the overview cards load it
    // themselves, the scores show that load's progress and failure, and the dividends open
    // expanded.
    bool alone() const { return overview == nullptr; }
};

} // namespace orvex
