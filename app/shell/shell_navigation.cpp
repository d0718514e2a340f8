/*
 * Holds which page and stock are showing, and the history behind Back and Forward. Steps that move
 * somewhere update the fields first and then call record(), which pushes a copy of them; restore()
 * puts an entry back without recording. The open count also rises when a stock is closed or
 * replaced, so it marks changes and is not a tally of open stocks.
 */
#include "app/shell/shell_navigation.h"

#include "app/shell/page_table.h"

namespace orvex {

ShellNavigation::ShellNavigation()
{
    // Gives the history the starting page as its first entry.
    record();
}

void ShellNavigation::record()
{
    _history.push(NavEntry {_page, _stock, _stockFromFavorites});
}

bool ShellNavigation::navigate(AppPage page, const PageGates &gates)
{
    // Done before the gate check, so even a refused move to another page drops the return page.
    if (page != AppPage::news)
        _newsReturnPage.reset();
    if (!allows(gates, page))
        return false;
    ++_stockOpenCount;
    _stock.reset();
    _stockFromFavorites = false;
    _focusRequest.reset();
    _page = page;
    record();
    return true;
}

void ShellNavigation::openStock(Stock stock, bool fromFavorites)
{
    ++_stockOpenCount;
    _stock = std::make_shared<const Stock>(std::move(stock));
    _stockFromFavorites = fromFavorites;
    _focusRequest.reset();
    record();
}

void ShellNavigation::openStockTarget(const StockTarget &target)
{
    const bool alreadyShown = _stock && _stock->symbol() == target.symbol;
    // A section within the stock already shown leaves the count alone and changes only the focus
    // request; the same stock without a section counts as a fresh opening.
    if (!alreadyShown || !target.section)
        ++_stockOpenCount;
    if (!alreadyShown) {
        _stock = std::make_shared<const Stock>(
            Stock::Fields {.symbol = target.symbol, .name = target.symbol});
        _stockFromFavorites = false;
    }
    if (target.section) {
        // The rising serial tells two otherwise equal requests apart, so asking for the same
        // section twice gives two different values.
        _focusRequest = StockFocusRequest {
            ++_focusRequestSerial, *target.section, target.year, target.quarter, target.analysis};
    } else {
        _focusRequest.reset();
    }
    record();
}

bool ShellNavigation::openCommodity(const QString &symbol)
{
    // Only the same symbol already shown as a commodity is skipped; under another kind it is
    // opened again.
    if (_stock && _stock->symbol() == symbol && _stock->kind() == StockKind::commodity)
        return false;
    openStock(Stock(Stock::Fields {.symbol = symbol, .name = symbol, .kind = StockKind::commodity}),
        false);
    return true;
}

void ShellNavigation::commodityDetected(const QString &symbol)
{
    // An answer for a stock no longer open, or one already marked, changes nothing.
    if (!_stock || _stock->symbol() != symbol || _stock->kind() == StockKind::commodity)
        return;
    ++_stockOpenCount;
    // History entries share the stock and it is const, so a changed copy takes its place.
    _stock = std::make_shared<const Stock>(_stock->copyWith({.kind = StockKind::commodity}));
    _focusRequest.reset();
    const NavEntry *current = _history.current();
    // Replaced and not pushed, so Back does not stop at the same stock under its former kind.
    if (current && current->stock && current->stock->symbol() == symbol)
        _history.replaceCurrent(NavEntry {_page, _stock, _stockFromFavorites});
}

bool ShellNavigation::closeStock()
{
    if (!_stock)
        return false;
    ++_stockOpenCount;
    _stock.reset();
    _stockFromFavorites = false;
    _focusRequest.reset();
    record();
    return true;
}

// Must not call record(): the history has already moved, and a push would make each Back a new
// step. Focus requests are not part of an entry, so the old one is dropped.
void ShellNavigation::restore(const NavEntry &entry)
{
    if (entry.page != AppPage::news)
        _newsReturnPage.reset();
    ++_stockOpenCount;
    _page = entry.page;
    _stock = entry.stock;
    _stockFromFavorites = entry.fromFavorites;
    _focusRequest.reset();
}

bool ShellNavigation::back()
{
    const auto entry = _history.back();
    if (entry)
        restore(*entry);
    return entry.has_value();
}

bool ShellNavigation::forward()
{
    const auto entry = _history.forward();
    if (entry)
        restore(*entry);
    return entry.has_value();
}

void ShellNavigation::resetForSignOut()
{
    ++_stockOpenCount;
    _stock.reset();
    _stockFromFavorites = false;
    _focusRequest.reset();
    _newsReturnPage.reset();
    _page = AppPage::dashboard;
    // Cleared before record(), which leaves the dashboard as the only entry and keeps Back from
    // reaching pages from before the sign-out.
    _history.clear();
    record();
}

} // namespace orvex
