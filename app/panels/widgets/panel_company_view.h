#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"
#include "app/panels/panel_widget.h"
#include "app/stock/chart/stock_chart_controller.h"

#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// The most comparisons the chart draws.
inline constexpr int kPanelChartComparisons = 3;

// The stock a company record describes, under `symbol` when one is given; a record that cannot be
// read gives the bare symbol.
ORVEX_APP_EXPORT Stock panelStock(boost::json::object record, const QString &symbol);
// A copy of `value` when it is an object, else an empty object.
ORVEX_APP_EXPORT boost::json::object panelMap(const boost::json::value *value);
// "chart, News ,news" → ["chart", "news"]: trimmed, lower case, no blanks or repeats, sorted.
ORVEX_APP_EXPORT QStringList normalizedPanelFields(const QStringList &fields);

// The widget's saved comparisons: upper case, without blanks, repeats and its own symbol.
ORVEX_APP_EXPORT QStringList panelChartComparisons(const PanelWidget &widget);
// The comparisons after those the chart draws.
ORVEX_APP_EXPORT QStringList panelChartExtraComparisons(const PanelWidget &widget);
ORVEX_APP_EXPORT StockChartRecipe panelChartRecipe(const PanelWidget &widget);
// Saved indicators the chart cannot draw, in their order.
ORVEX_APP_EXPORT QStringList panelChartUnsupportedIndicators(const PanelWidget &widget);

// What a chart shows in place of the chart while the quote has no currency.
ORVEX_APP_EXPORT QString panelChartCurrencyText(
    const std::optional<QString> &error, bool quoteLoaded);
// "Earnings: <date or status or unavailable> <time>".
ORVEX_APP_EXPORT QString panelEarningsText(const boost::json::object &earnings);
// The prices of the day's chart points; empty when none holds a price.
ORVEX_APP_EXPORT QList<double> panelChartPrices(const boost::json::object &chart);
// Whether an article's address may open: only a https address with a host.
ORVEX_APP_EXPORT bool panelArticleOpens(const boost::json::object &article);

} // namespace orvex
