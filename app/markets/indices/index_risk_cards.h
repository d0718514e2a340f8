#pragma once

#include "app/app_export.h"
#include "app/markets/indices/index_metrics.h"

#include <QString>

#include <functional>
#include <memory>

namespace orvex {

class IndexCardUpdates;
class SectionCard;

using IndexBookRef = std::shared_ptr<const IndexBook>;
// Opens the explainer of a quote.
using IndexExplain = std::function<void(const MarketIndexQuote &quote)>;

// "explainer-<symbol>": explains the symbol's quote of the latest book the card shows.
ORVEX_APP_EXPORT QWidget *indexExplainButton(IndexCardUpdates &updates, const QString &symbol,
    const QString &tooltip, const IndexExplain &explain);

// "indices-card-volatility": the VIX on its regime scale, the other gauges and the note.
ORVEX_APP_EXPORT SectionCard *makeVolatilityCard(const IndexBookRef &book, IndexExplain explain);
// "indices-card-distance": how far each equity index stands below its 52-week high.
ORVEX_APP_EXPORT SectionCard *makeDistanceCard(const IndexBookRef &book);

} // namespace orvex
