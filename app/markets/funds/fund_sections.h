#pragma once

#include "app/app_export.h"
#include "app/markets/funds/fund_model.h"
#include "app/stock/page/stock_sections.h"

namespace orvex {

// The fund page's six sections in tab order, with badges from what is loaded.
ORVEX_APP_EXPORT QList<StockSectionItem> fundSections(const Stock &stock,
    const std::optional<FundOverview> &overview, const QList<FundHolding> &holdings,
    qint64 holdingsCount);

} // namespace orvex
