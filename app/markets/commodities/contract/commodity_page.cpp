/*
 * Builds the screen of one futures contract and gives it two factories, one for the stock chart
 * and one for the stock action row, so that the screen can make these widgets when it needs them.
 */
#include "app/markets/commodities/contract/commodity_page.h"

#include "app/core/market_polling.h"
#include "app/markets/commodities/contract/commodity_detail_screen.h"
#include "app/stock/chart/stock_chart.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_header.h"

namespace orvex {

QWidget *makeCommodityScreen(const PageContext &context, const Stock &stock, bool initialFavorite,
    std::function<void(const Stock &)> openStock)
{
    // The chart factory holds a share of this context, so it stays alive as long as a copy of the
    // factory does, after this function has returned.
    auto cards = std::make_shared<StockCardContext>(StockCardContext {.api = context.api});
    CommodityDetailInputs inputs {.stock = stock, .initialFavorite = initialFavorite};
    inputs.onOpenStock = std::move(openStock);
    inputs.makeChart = [cards](const QString &symbol, const QString &currency,
                           const ChartOverlayPrefs &overlays, QWidget *trailing) -> QWidget * {
        return new StockChart(
            *cards, symbol, currency, trailing, StockChartRecipe {QStringLiteral("1Y"), overlays});
    };
    // StockAction is filled by position, so the order of the values must follow the order of its
    // fields.
    inputs.makeActionRow = [](const QList<CommodityAction> &actions) -> QWidget * {
        QList<StockAction> row;
        for (const CommodityAction &action : actions)
            row.append({action.label, action.icon, action.onPressed, action.key, action.hasMenu});
        return new StockActionRow(row);
    };
    return new CommodityDetailScreen(context, std::move(inputs), pollingTimersAllowed());
}

} // namespace orvex
