#pragma once

#include "app/app_export.h"

#include <functional>

class QWidget;

namespace orvex {

class Stock;
struct PageContext;

// The page of a futures contract in place of the stock page, with the stock page's chart and
// action row; `openStock` opens a related instrument.
ORVEX_APP_EXPORT QWidget *makeCommodityScreen(const PageContext &context, const Stock &stock,
    bool initialFavorite, std::function<void(const Stock &)> openStock);

} // namespace orvex
