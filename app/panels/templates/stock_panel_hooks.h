#pragma once

#include "app/app_export.h"
#include "app/stock/page/stock_page.h"

namespace orvex {

struct PageContext;

// The stock page's panel and thesis actions over the shell's workspace; none without one.
ORVEX_APP_EXPORT StockPanelHooks stockPanelHooks(const PageContext &context);

} // namespace orvex
