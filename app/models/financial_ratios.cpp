/*
 * Reads the financial ratios answer into two read-only value classes.
 * FinancialRatiosData::fromJson checks the outer keys, collects the years as text and passes the
 * "ratios" object, if there is one, to FinancialRatiosRecord::fromJson. That reader is driven by a
 * table pairing JSON keys with members, so the ratios share one reading rule. Both readers fill a
 * Fields aggregate first and then move it into the finished object.
 */
#include "app/models/financial_ratios.h"

#include "app/models/reading_rules.h"

#include <utility>

namespace orvex {

namespace {

// Maps each JSON key to a pointer to the member it fills. A new ratio needs a row here as well as
// a member in Fields and an accessor; without the row it compiles but stays empty. The string
// views point at literals, so they remain valid for the whole run.
const std::pair<std::string_view, std::optional<double> FinancialRatiosRecord::Fields::*>
    ratioKeys[] = {
        {"price_to_earnings_ratio", &FinancialRatiosRecord::Fields::priceToEarningsRatio},
        {"price_to_sales_ratio", &FinancialRatiosRecord::Fields::priceToSalesRatio},
        {"price_to_book_ratio", &FinancialRatiosRecord::Fields::priceToBookRatio},
        {"enterprise_value_multiple", &FinancialRatiosRecord::Fields::enterpriseValueMultiple},
        {"price_to_earnings_growth_ratio",
            &FinancialRatiosRecord::Fields::priceToEarningsGrowthRatio},
        {"price_to_free_cash_flow_ratio", &FinancialRatiosRecord::Fields::priceToFreeCashFlowRatio},
        {"current_peer_average_price_to_earnings_ratio",
            &FinancialRatiosRecord::Fields::currentPeerAveragePriceToEarningsRatio},
        {"historical_average_price_to_earnings_ratio",
            &FinancialRatiosRecord::Fields::historicalAveragePriceToEarningsRatio},
        {"price_to_operating_cash_flow_ratio",
            &FinancialRatiosRecord::Fields::priceToOperatingCashFlowRatio},
        {"gross_profit_margin", &FinancialRatiosRecord::Fields::grossProfitMargin},
        {"operating_profit_margin", &FinancialRatiosRecord::Fields::operatingProfitMargin},
        {"net_profit_margin", &FinancialRatiosRecord::Fields::netProfitMargin},
        {"ebitda_margin", &FinancialRatiosRecord::Fields::ebitdaMargin},
        {"ebit_margin", &FinancialRatiosRecord::Fields::ebitMargin},
        {"pretax_profit_margin", &FinancialRatiosRecord::Fields::pretaxProfitMargin},
        {"current_ratio", &FinancialRatiosRecord::Fields::currentRatio},
        {"quick_ratio", &FinancialRatiosRecord::Fields::quickRatio},
        {"cash_ratio", &FinancialRatiosRecord::Fields::cashRatio},
        {"debt_to_equity_ratio", &FinancialRatiosRecord::Fields::debtToEquityRatio},
        {"debt_to_assets_ratio", &FinancialRatiosRecord::Fields::debtToAssetsRatio},
        {"interest_coverage_ratio", &FinancialRatiosRecord::Fields::interestCoverageRatio},
        {"financial_leverage_ratio", &FinancialRatiosRecord::Fields::financialLeverageRatio},
        {"revenue_per_share", &FinancialRatiosRecord::Fields::revenuePerShare},
        {"free_cash_flow_per_share", &FinancialRatiosRecord::Fields::freeCashFlowPerShare},
        {"book_value_per_share", &FinancialRatiosRecord::Fields::bookValuePerShare},
        {"net_income_per_share", &FinancialRatiosRecord::Fields::netIncomePerShare},
        {"cash_per_share", &FinancialRatiosRecord::Fields::cashPerShare},
        {"operating_cash_flow_per_share",
            &FinancialRatiosRecord::Fields::operatingCashFlowPerShare},
};

} // namespace

// Taking the fields by value and moving them lets a caller hand over its strings without a copy.
FinancialRatiosRecord::FinancialRatiosRecord(Fields fields) : m(std::move(fields))
{
}

FinancialRatiosRecord FinancialRatiosRecord::fromJson(const json::Object &object)
{
    const json::Value *currency = json::find(object, "reported_currency");
    // Only a missing currency becomes "USD"; the ratios are left out of this initializer and start
    // empty.
    Fields fields {.reportedCurrency = currency ? textForm(*currency) : QStringLiteral("USD")};
    for (const auto &[key, field] : ratioKeys)
        fields.*field = json::number(object, key);
    return FinancialRatiosRecord(std::move(fields));
}

FinancialRatiosData::FinancialRatiosData(Fields fields) : m(std::move(fields))
{
}

FinancialRatiosData FinancialRatiosData::fromJson(const json::Object &object)
{
    // The results of these two reads are dropped on purpose: they run for their type check, which
    // throws when a present value is not text.
    json::text(object, "symbol");
    json::text(object, "status");
    QStringList years;
    if (const json::Value *available = json::find(object, "available_years")) {
        // A wrong type throws here, while a missing list simply leaves the years empty.
        if (!available->is_array())
            throw json::JsonTypeError("available_years", "a list");
        // A null element is a missing year, not the year "null".
        for (const json::Value &year : available->get_array()) {
            if (!year.is_null())
                years.append(textForm(year));
        }
    }
    // Goes through textForm like the available years, so that the selected year and the list
    // entries can be compared as text whether the server sends numbers or strings.
    const json::Value *selected = json::find(object, "selected_year");
    const json::Object *ratios = json::objectAt(object, "ratios");
    // No ratios object leaves the optional empty, which differs from a record whose ratios are all
    // missing.
    return FinancialRatiosData({
        .availableYears = std::move(years),
        .selectedYear = selected ? std::optional<QString>(textForm(*selected)) : std::nullopt,
        .ratios = ratios ? std::optional(FinancialRatiosRecord::fromJson(*ratios)) : std::nullopt,
    });
}

} // namespace orvex
