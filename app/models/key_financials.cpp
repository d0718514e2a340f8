/*
 * Collects financial figures whose key and nesting vary between responses. Each reader lists the
 * objects to search, outermost first, and gives every figure its own list of accepted keys; one
 * shared search then returns the first value that reads as a number. Figures found nowhere stay
 * unset, while the currency falls back to the caller's default.
 */
#include "app/models/key_financials.h"

#include <utility>
#include <vector>

namespace orvex {

namespace {

using Places = std::vector<const json::Object *>;

// Key first, place second: the first key found anywhere wins over the second key at the top.
std::optional<double> searchFigure(
    const Places &places, std::initializer_list<std::string_view> keys)
{
    // With "eps" only in the nested object and "eps_ttm" at the top, the nested "eps" is returned,
    // because every place is tried before the next key.
    for (std::string_view key : keys) {
        for (const json::Object *place : places) {
            // A nested object that is absent arrives as a null pointer, so callers can list places
            // without checking them.
            if (!place)
                continue;
            // A value that does not read as a number does not end the search; the next place or
            // key still gets its turn.
            if (const std::optional<double> figure = json::number(*place, key))
                return figure;
        }
    }
    return std::nullopt;
}

} // namespace

StockKeyFinancials::StockKeyFinancials(Fields fields) : m(std::move(fields))
{
}

StockKeyFinancials StockKeyFinancials::fromMap(
    const json::Object &object, const QString &defaultCurrency)
{
    const json::Object *nested = json::objectAt(object, "key_financials");
    const Places places {&object, nested};
    std::optional<QString> currency = json::text(object, "currency");
    // The nested currency is read only when the top level has none. An empty text at the top
    // counts as present, so it leads to the default and not to the nested value.
    if (!currency && nested)
        currency = json::text(*nested, "currency");
    return StockKeyFinancials({
        .eps = searchFigure(places, {"eps", "eps_ttm"}),
        .peRatio = searchFigure(places, {"pe_ratio", "pe", "price_to_earnings_ratio"}),
        .revenue = searchFigure(places, {"revenue", "revenue_ttm", "total_revenue"}),
        .totalAssets = searchFigure(places, {"total_assets", "totalAssets"}),
        .totalDebt = searchFigure(places, {"total_debt", "totalDebt"}),
        .cashAndEquivalents = searchFigure(places,
            {"cash_and_equivalents", "cash_and_cash_equivalents", "cash_and_equiv", "cash"}),
        .currency = currency && !currency->isEmpty() ? *currency : defaultCurrency,
    });
}

StockGrowthMetrics::StockGrowthMetrics(Fields fields) : m(fields)
{
}

StockGrowthMetrics StockGrowthMetrics::fromMap(const json::Object &object)
{
    // The order sets precedence for equal keys: the object itself, then "growth_metrics", then
    // "roce_roe_5y_avg".
    const Places places {&object, json::objectAt(object, "growth_metrics"),
        json::objectAt(object, "roce_roe_5y_avg")};
    // The key order matters as well: a "roce_5y_avg" in any place is preferred to a plain "roce"
    // at the top.
    return StockGrowthMetrics({
        .revenueGrowth
        = searchFigure(places, {"revenue_growth", "revenue_growth_5y", "rev_growth_5y"}),
        .epsGrowth = searchFigure(places, {"eps_growth", "eps_growth_5y"}),
        .fcfGrowth = searchFigure(places, {"fcf_growth", "fcf_growth_5y"}),
        .roce = searchFigure(places, {"roce_5y_avg", "roce_cagr5", "roce"}),
        .roe = searchFigure(places, {"roe_5y_avg", "roc_equity_cagr5", "roe"}),
        .debtToEquity
        = searchFigure(places, {"debt_to_equity", "debt_to_equity_ratio", "debtToEquity"}),
    });
}

} // namespace orvex
