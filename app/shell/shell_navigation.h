#pragma once

#include "app/app_export.h"
#include "app/shared/deep_link_targets.h"
#include "app/shell/nav_history.h"

#include <optional>

namespace orvex {

// What the shell shows and how it got there, as reducers without widgets: the selected page,
// the stock over it, the history and the identity of each stock opening.
class ORVEX_APP_EXPORT ShellNavigation {
public:
    // Starts on the dashboard with one history entry.
    ShellNavigation();

    AppPage page() const { return _page; }
    const std::shared_ptr<const Stock> &stock() const { return _stock; }
    bool stockFromFavorites() const { return _stockFromFavorites; }
    // Raised on every page or stock change; the stock page is made afresh when it moves.
    int stockOpenCount() const { return _stockOpenCount; }
    const std::optional<StockFocusRequest> &focusRequest() const { return _focusRequest; }
    const NavHistory &history() const { return _history; }
    // The page on screen: detail while a stock is open.
    AppPage shownPage() const { return _stock ? AppPage::detail : _page; }
    const std::optional<AppPage> &newsReturnPage() const { return _newsReturnPage; }

    // Selects `page` unless its gate is closed; closes an open stock and records the step.
    bool navigate(AppPage page, const PageGates &gates);
    void openStock(Stock stock, bool fromFavorites);
    // A deep link to a section of the stock already shown only scrolls it (same identity); any
    // other opening makes the stock page afresh.
    void openStockTarget(const StockTarget &target);
    // False, changing nothing, when that commodity is the one open.
    bool openCommodity(const QString &symbol);
    // The stock page found that the shown symbol is a commodity.
    void commodityDetected(const QString &symbol);
    bool closeStock();
    bool back();
    bool forward();
    void setNewsReturnPage(std::optional<AppPage> page) { _newsReturnPage = page; }
    // The account went away: the dashboard with a one-entry history, nothing of the old account.
    void resetForSignOut();

private:
    void restore(const NavEntry &entry);
    void record();

    AppPage _page = AppPage::dashboard;
    std::shared_ptr<const Stock> _stock;
    bool _stockFromFavorites = false;
    int _stockOpenCount = 0;
    int _focusRequestSerial = 0;
    std::optional<StockFocusRequest> _focusRequest;
    std::optional<AppPage> _newsReturnPage;
    NavHistory _history;
};

} // namespace orvex
