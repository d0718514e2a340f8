#pragma once

#include "app/app_export.h"

namespace orvex {

class PageHost;
struct PageContext;

// The stock page: a fresh screen for each opening of a stock, named and tagged "openKey"
// "stock-<opening>"; another visit of the same opening only brings a newly asked section
// forward. The shell shows it only with a stock open.
ORVEX_APP_EXPORT PageHost *makeStockPage(const PageContext &context);

} // namespace orvex
