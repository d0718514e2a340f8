#pragma once

#include "app/app_export.h"
#include "app/core/quote_stream_status.h"
#include "app/models/stock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the favourites page shows, as pure functions of its state.
namespace orvex {

class QuoteFeed;

enum class FavoritesSort { symbol, gainersFirst, losersFirst };

// "Symbol", "Gainers first", "Losers first".
ORVEX_APP_EXPORT QString favoritesSortName(FavoritesSort sort);
// Whether `a` comes before `b`: by symbol, or by change percent (a stock without one after
// every stock with one, ties by symbol).
ORVEX_APP_EXPORT bool compareStocks(FavoritesSort sort, const Stock &a, const Stock &b);
ORVEX_APP_EXPORT QList<Stock> sortedStocks(QList<Stock> stocks, FavoritesSort sort);

ORVEX_APP_EXPORT QStringList stockSymbols(const QList<Stock> &stocks);
// The stocks with the feed's live quotes applied where it has one.
ORVEX_APP_EXPORT QList<Stock> withLiveQuotes(const QList<Stock> &stocks, const QuoteFeed &feed);

// Whether any position differs in price, change, change percent or volume (or in length).
ORVEX_APP_EXPORT bool quotesDiffer(const QList<Stock> &a, const QList<Stock> &b);

struct FavoritesSummary {
    int following = 0;
    int advancing = 0;
    int declining = 0;
};

// Counts over the starred stocks (those not un-starred on the page).
ORVEX_APP_EXPORT FavoritesSummary favoritesSummary(
    const QList<Stock> &stocks, const QSet<QString> &unstarred);

struct FavoritesCardGrid {
    int columns = 1;
    double cardWidth = 0;
};

// Cards at least 260 wide with 10 between them.
ORVEX_APP_EXPORT FavoritesCardGrid favoritesCardGrid(double width);

// The market session label as shown: lower case, underscores as spaces.
ORVEX_APP_EXPORT QString sessionLabelText(const QString &label);

// "Quote snapshot" while the feed is stopped, otherwise what its state says.
ORVEX_APP_EXPORT QString feedLabel(bool feedStarted, QuoteFeedState state);

// The footer's quote status.
ORVEX_APP_EXPORT QString quoteStatusText(const std::optional<QString> &warning,
    const std::optional<QString> &asOf, bool feedStarted, QuoteFeedState state);

} // namespace orvex
