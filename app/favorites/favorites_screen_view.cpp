/*
 * Turns the favourites page's stocks and feed state into what is displayed: order, counts, card
 * layout and status texts. The functions keep no state and hand back new values, so the controller
 * can build an updated list and compare it with the old one before storing it. withLiveQuotes()
 * and quotesDiffer() form such a pair and rely on both lists having the same order.
 */
#include "app/favorites/favorites_screen_view.h"

#include "app/core/live_quote.h"
#include "app/core/quote_feed.h"
#include "app/ui/market_status_indicator.h"

#include <algorithm>
#include <cmath>

namespace orvex {

QString favoritesSortName(FavoritesSort sort)
{
    switch (sort) {
    case FavoritesSort::gainersFirst:
        return QStringLiteral("Gainers first");
    case FavoritesSort::losersFirst:
        return QStringLiteral("Losers first");
    case FavoritesSort::symbol:
        break;
    }
    return QStringLiteral("Symbol");
}

bool compareStocks(FavoritesSort sort, const Stock &a, const Stock &b)
{
    // With gainers first, 2.5 comes before -1, and a stock without a percentage follows both.
    // Equal percentages, or two missing ones, fall through to the symbol.
    if (sort != FavoritesSort::symbol) {
        const std::optional<double> left = a.changePercent();
        const std::optional<double> right = b.changePercent();
        if (left && right && *left != *right)
            return sort == FavoritesSort::gainersFirst ? *left > *right : *left < *right;
        if (left.has_value() != right.has_value())
            return left.has_value();
    }
    return a.symbol() < b.symbol();
}

QList<Stock> sortedStocks(QList<Stock> stocks, FavoritesSort sort)
{
    // The list is the function's own copy, so the caller's order is untouched. Entries that
    // compare equal keep their relative order.
    std::stable_sort(stocks.begin(), stocks.end(),
        [sort](const Stock &a, const Stock &b) { return compareStocks(sort, a, b); });
    return stocks;
}

QStringList stockSymbols(const QList<Stock> &stocks)
{
    QStringList symbols;
    for (const Stock &stock : stocks)
        symbols.append(stock.symbol());
    return symbols;
}

QList<Stock> withLiveQuotes(const QList<Stock> &stocks, const QuoteFeed &feed)
{
    QList<Stock> updated;
    updated.reserve(stocks.size());
    for (const Stock &stock : stocks) {
        const std::optional<LiveQuote> live = feed.quote(stock.symbol());
        updated.append(live ? live->applyTo(stock) : stock);
    }
    return updated;
}

bool quotesDiffer(const QList<Stock> &a, const QList<Stock> &b)
{
    if (a.size() != b.size())
        return true;
    // Compares by position, not by symbol, so the same stocks in another order can count as
    // different. Fields other than these four are ignored.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].price() != b[i].price() || a[i].change() != b[i].change()
            || a[i].changePercent() != b[i].changePercent() || a[i].volume() != b[i].volume())
            return true;
    }
    return false;
}

FavoritesSummary favoritesSummary(const QList<Stock> &stocks, const QSet<QString> &unstarred)
{
    FavoritesSummary summary;
    for (const Stock &stock : stocks) {
        if (unstarred.contains(stock.symbol()))
            continue;
        ++summary.following;
        // A stock without a percentage counts as followed but neither up nor down: 1.2, -0.4 and
        // none give 3 following, 1 advancing, 1 declining.
        const double percent = stock.changePercent().value_or(0);
        summary.advancing += percent > 0;
        summary.declining += percent < 0;
    }
    return summary;
}

FavoritesCardGrid favoritesCardGrid(double width)
{
    // n cards need 260n + 10(n - 1) = 270n - 10, hence the added 10. A width of 800 gives 810 /
    // 270 = 3 columns of (800 - 20) / 3 = 260; 799 gives 2 columns of 394.5. The minimum of 1
    // prevents a division by zero, and a narrower page gets one card of its full width.
    const int columns = std::max(1, int(std::floor((width + 10) / 270)));
    return {columns, (width - 10 * (columns - 1)) / columns};
}

QString sessionLabelText(const QString &label)
{
    return label.toLower().replace(u'_', u' ');
}

QString feedLabel(bool feedStarted, QuoteFeedState state)
{
    if (!feedStarted)
        return QStringLiteral("Quote snapshot");
    switch (state) {
    case QuoteFeedState::reconnecting:
        return QStringLiteral("Reconnecting…");
    case QuoteFeedState::delayed:
        return QStringLiteral("Delayed quotes");
    case QuoteFeedState::live:
        return QStringLiteral("Live");
    case QuoteFeedState::marketClosed:
        return QStringLiteral("Market closed");
    default:
        return QStringLiteral("Quote snapshot");
    }
}

QString quoteStatusText(const std::optional<QString> &warning, const std::optional<QString> &asOf,
    bool feedStarted, QuoteFeedState state)
{
    // Only the presence of a warning matters here, not its text, and it hides the time even when
    // one is known.
    if (warning)
        return QStringLiteral("Quotes unavailable. Refresh to retry.");
    if (!asOf)
        return QStringLiteral("Quotes appear after you connect.");
    return updatedTime(asOf) + QStringLiteral(" · ") + feedLabel(feedStarted, state);
}

} // namespace orvex
