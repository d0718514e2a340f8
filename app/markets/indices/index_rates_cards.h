#pragma once

#include "app/app_export.h"
#include "app/markets/indices/index_risk_cards.h"

namespace orvex {

// "indices-card-curve": today's Treasury curve against its averages, its shape and spreads.
ORVEX_APP_EXPORT SectionCard *makeTreasuryCurveCard(const IndexBookRef &book, IndexExplain explain);
// "indices-card-fx": the dollar index strip and the currency pairs.
ORVEX_APP_EXPORT SectionCard *makeDollarFxCard(const IndexBookRef &book, IndexExplain explain);

} // namespace orvex
