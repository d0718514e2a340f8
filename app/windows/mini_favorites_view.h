#pragma once

#include "app/app_export.h"
#include "app/core/quote_stream_status.h"
#include "app/models/market_status.h"
#include "app/models/stock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// What the mini-favourites panel shows, as pure functions of its state.
namespace orvex {

// "—" without a finite value; otherwise one decimal with "T", "B", "M" or "K" by the magnitude,
// and no decimals below a thousand ("-1.5K" for -1500).
ORVEX_APP_EXPORT QString miniVolume(std::optional<double> volume);

// The stocks in display order: as loaded (by symbol), or by change percent descending with the
// stocks without one last and ties by symbol.
ORVEX_APP_EXPORT QList<Stock> orderedMiniStocks(const QList<Stock> &stocks, bool sortByChange);

// Whether the symbol or a quote value differs anywhere (or the length).
ORVEX_APP_EXPORT bool miniStocksDiffer(const QList<Stock> &a, const QList<Stock> &b);

// The footer's status: the feed's trouble, if any, then the market's label.
ORVEX_APP_EXPORT QString miniFooterStatus(std::optional<QuoteFeedState> feedState,
    const std::optional<MarketStatus> &market, const QDateTime &now);

// The "openStock" payload of a row's stock.
ORVEX_APP_EXPORT QVariantMap miniStockPayload(const Stock &stock);

} // namespace orvex
