#pragma once

#include "app/app_export.h"
#include "app/markets/indices/index_risk_cards.h"
#include "app/markets/indices/indices_view.h"

namespace orvex {

// "indices-card-table": every index grouped by category, narrowed by the filter; at least 900
// pixels wide, scrolling sideways in a narrower card.
ORVEX_APP_EXPORT SectionCard *makeAllIndicesCard(
    const IndexBookRef &book, IndicesFilter filter, std::function<void(IndicesFilter)> onFilter);

} // namespace orvex
