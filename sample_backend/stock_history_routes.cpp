/*
 * Serves two per-company GET routes: a section of financial periods with margins, returns and
 * compound revenue growth, and a single fiscal year's valuation and balance ratios. Both handlers
 * check the request, then compute from financialsOf and keep nothing between requests. The history
 * sends percentages (25 for a quarter), whereas the ratios' margins are plain fractions (0.25), so
 * a figure cannot be moved from one answer to the other without rescaling.
 */
#include "sample_backend/request_arguments.h"
#include "sample_backend/stock_route_parts.h"

#include <QHash>

#include <cmath>

// The financial history by range and the ratios by fiscal year. Ironwood Materials has no
// history on file and Riverstone REIT no ratios, so the cards' empty states can be seen.
namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

// Counts the last fiscal year itself: when that is 2024, the window runs from 2020 to 2024. The
// list of years and the range check in ratiosOf both rest on it.
constexpr int kRatioYears = 5;
constexpr int kFirstHistoryYear = 2010;

// Takes effect after the range check in historyOf, so a wrong range is still refused for this
// company.
bool hasNoHistory(const SampleCompany &company)
{
    return company.symbol == u"IRNW";
}
// Asked before the year is read in ratiosOf, so this company gets the same empty answer whatever
// year is requested.
bool hasNoRatios(const SampleCompany &company)
{
    return company.symbol == u"RVRS";
}

// Divides by the period's revenue, by the revenue a year before, by equity and by equity plus
// debt, so none of them may be zero.
Object periodObject(const SampleCompany &company, FiscalPeriod period, const std::string &label)
{
    const PeriodFinancials now = financialsOf(company, period);
    // Fetched separately instead of taken from the previous entry in the list, so the oldest
    // period sent has a growth figure too.
    const double revenueBefore = financialsOf(company, period.yearBefore()).income.revenue;
    const IncomeLines &income = now.income;
    const double revenue = income.revenue;
    // Short-term investments count as cash here, while ratiosIn uses cash and equivalents alone.
    const double cash = now.balance.cashAndCashEquivalents + now.balance.shortTermInvestments;
    const double debt = now.balance.totalDebt;
    const double equity = now.balance.totalStockholdersEquity;
    const double freeCashFlow = now.cashFlow.freeCashFlow;
    const double sbc = now.cashFlow.stockBasedCompensation;
    // Can fall below zero while free cash flow is positive: 10 less 12 of stock compensation gives
    // -2.
    const double realFcf = freeCashFlow - sbc;
    const auto percentOf = [&](double part) { return part / revenue * 100; };
    // Stock compensation of 20 against free cash flow of 80 gives 25 percent. Without positive
    // free cash flow the share is sent as 0, so a 0 there does not prove that no stock was
    // granted.
    return {{"date", isoDate(period.end())}, {"label", label}, {"revenue", revenue},
        {"gross_profit", income.grossProfit}, {"gross_margin", percentOf(income.grossProfit)},
        {"operating_income", income.operatingIncome},
        {"operating_margin", percentOf(income.operatingIncome)}, {"net_income", income.netIncome},
        {"net_margin", percentOf(income.netIncome)}, {"eps_diluted", income.epsDiluted},
        {"free_cash_flow", freeCashFlow}, {"fcf_margin", percentOf(freeCashFlow)},
        {"stock_based_compensation", sbc}, {"sbc_margin", percentOf(sbc)},
        {"real_free_cash_flow", realFcf}, {"real_fcf_margin", percentOf(realFcf)},
        {"sbc_percent_of_fcf", freeCashFlow > 0 ? sbc / freeCashFlow * 100 : 0.0},
        {"cash_and_st_investments", cash}, {"total_debt", debt}, {"net_cash", cash - debt},
        {"total_stockholders_equity", equity}, {"roe", income.netIncome / equity * 100},
        {"roce", income.operatingIncome / (equity + debt) * 100},
        {"revenue_growth_yoy", (revenue / revenueBefore - 1) * 100}};
}

// Builds the periods oldest first, then derives the compound growth from the first and last
// entries of that same array.
HttpResponse historyOf(const HttpRequest &request, const SampleCompany &company, QDate day)
{
    const QString range = request.query().queryItemValue(QStringLiteral("range"));
    const int lastYear = lastFiscalYear(day);
    // Doubles as the list of accepted annual ranges. ALL includes both end years, hence the + 1:
    // 2010 to 2024 makes 15 periods. 8Q stays out because it counts quarters, not years.
    const QHash<QString, int> annualSpans {{QStringLiteral("5Y"), 5}, {QStringLiteral("10Y"), 10},
        {QStringLiteral("ALL"), lastYear - kFirstHistoryYear + 1}};
    const bool quarterly = range == QLatin1String("8Q");
    if (!quarterly && !annualSpans.contains(range))
        return badRequest(QStringLiteral("The range must be 5Y, 10Y, ALL or 8Q."));
    Array periods;
    const int count = hasNoHistory(company) ? 0 : quarterly ? 8 : annualSpans.value(range);
    // Counting down puts the oldest period at index 0, which the growth calculation below relies
    // on.
    for (int back = count - 1; back >= 0; --back) {
        // With 2024 as the last year, back = 7 gives quarter 1 of 2023 (7 / 4 = 1, 4 - 7 % 4 = 1)
        // and back = 0 gives quarter 4 of 2024. Quarter 0 stands for the whole year.
        const FiscalPeriod period = quarterly ? FiscalPeriod {lastYear - back / 4, 4 - back % 4}
                                              : FiscalPeriod {lastYear - back, 0};
        const std::string label
            = (quarterly ? QStringLiteral("Q%1 %2").arg(period.quarter).arg(period.year)
                         : QStringLiteral("FY%1").arg(period.year))
                  .toStdString();
        periods.push_back(periodObject(company, period, label));
    }
    // The server reports revenue growth itself, over the periods it sends; the client works out
    // the rest.
    Object cagr;
    // Growth needs two periods, and the check also keeps revenueAt from indexing an empty array.
    if (count > 1) {
        // as_double throws for any other kind of number, so periodObject must keep storing revenue
        // as a double.
        const auto revenueAt = [&](std::size_t index) {
            return periods[index].as_object().at("revenue").as_double();
        };
        // Counts the gaps between periods, not the periods: eight quarters span 7 / 4 = 1.75 years
        // and five fiscal years span 4.
        const double years = quarterly ? (count - 1) / 4.0 : count - 1;
        // When no rate can be given the key is left out, and cagr goes out as an empty object.
        if (const auto growth = compoundGrowth(revenueAt(0), revenueAt(periods.size() - 1), years))
            cagr["revenue"] = *growth * 100;
    }
    return section(company, day,
        {{"symbol", jsonText(company.symbol)}, {"period_type", quarterly ? "quarterly" : "annual"},
            {"periods", std::move(periods)}, {"cagr", std::move(cagr)}});
}

// A fiscal year's ratios, priced at the close of its last day.
Object ratiosIn(const SampleCompany &company, int year)
{
    const PeriodFinancials f = financialsOf(company, {year, 0});
    const IncomeLines &income = f.income;
    const BalanceLines &balance = f.balance;
    const double revenue = income.revenue;
    // One share count serves every year, so market value differs between years only through the
    // price.
    const double shares = company.sharesOutstanding;
    const double cap
        = SampleUniverse::instance().quote(company.symbol, f.period.end())->price * shares;
    const double equity = balance.totalStockholdersEquity;
    const double cash = balance.cashAndCashEquivalents;
    const double freeCashFlow = f.cashFlow.freeCashFlow;
    const double operatingCashFlow = f.cashFlow.operatingCashFlow;
    // Enterprise value adds debt to the market value and takes off cash: 100 + 30 - 10 = 120,
    // which is 10 times an EBITDA of 12.
    Object ratios {{"price_to_sales_ratio", cap / revenue}, {"price_to_book_ratio", cap / equity},
        {"enterprise_value_multiple", (cap + balance.totalDebt - cash) / income.ebitda},
        {"price_to_free_cash_flow_ratio", cap / freeCashFlow},
        {"price_to_operating_cash_flow_ratio", cap / operatingCashFlow},
        {"gross_profit_margin", income.grossProfit / revenue},
        {"operating_profit_margin", income.operatingIncome / revenue},
        {"net_profit_margin", income.netIncome / revenue},
        {"ebitda_margin", income.ebitda / revenue},
        {"ebit_margin", income.operatingIncome / revenue},
        {"pretax_profit_margin", income.incomeBeforeTax / revenue},
        {"current_ratio", balance.totalCurrentAssets / balance.totalCurrentLiabilities},
        {"quick_ratio",
            (balance.totalCurrentAssets - balance.inventory) / balance.totalCurrentLiabilities},
        {"cash_ratio", cash / balance.totalCurrentLiabilities},
        {"debt_to_equity_ratio", balance.totalDebt / equity},
        {"debt_to_assets_ratio", balance.totalDebt / balance.totalAssets},
        {"interest_coverage_ratio", income.operatingIncome / income.interestExpense},
        {"financial_leverage_ratio", balance.totalAssets / equity},
        {"revenue_per_share", revenue / shares},
        {"free_cash_flow_per_share", freeCashFlow / shares},
        {"book_value_per_share", equity / shares},
        {"net_income_per_share", income.netIncome / shares}, {"cash_per_share", cash / shares},
        {"operating_cash_flow_per_share", operatingCashFlow / shares}};
    // In a year without a profit the earnings multiples are left out entirely, not sent as null or
    // 0.
    if (income.netIncome > 0) {
        const double pe = cap / income.netIncome;
        ratios["price_to_earnings_ratio"] = pe;
        // Growth is a fraction and is turned into percent first: a multiple of 30 with growth of
        // 0.15 gives 30 / 15 = 2. Without growth the ratio is 0.
        ratios["price_to_earnings_growth_ratio"]
            = company.revenueGrowth > 0 ? pe / (company.revenueGrowth * 100) : 0.0;
        ratios["historical_average_price_to_earnings_ratio"] = pe * 0.92;
        // Larger companies are compared with their peers; the rest with their own history.
        if (company.revenue > 5e10)
            ratios["current_peer_average_price_to_earnings_ratio"] = pe * 0.85;
    }
    return ratios;
}

HttpResponse ratiosOf(const HttpRequest &request, const SampleCompany &company, QDate day)
{
    if (hasNoRatios(company))
        return HttpResponse::json(
            Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
                {"available_years", Array {}}, {"selected_year", nullptr}, {"ratios", nullptr}});
    const int lastYear = lastFiscalYear(day);
    Array years;
    // Newest year first, as text.
    for (int back = 0; back < kRatioYears; ++back)
        years.emplace_back(std::to_string(lastYear - back));
    const std::optional<qint64> year
        = queryNumber(request, QStringLiteral("year"), lastYear, 1, 9999);
    if (!year)
        return badQuery(QStringLiteral("year"));
    // With 2024 as the last year, 2020 is answered and 2019 is not found. A year that cannot be
    // read at all has already been refused as a bad query.
    if (*year > lastYear || *year <= lastYear - kRatioYears)
        return notFound(QStringLiteral("No ratios are available for that year."));
    // The selected year is sent as text so that it matches an entry of available_years.
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"available_years", std::move(years)}, {"selected_year", jsonText(QString::number(*year))},
        {"reported_currency", "USD"}, {"ratios", ratiosIn(company, int(*year))}});
}

} // namespace

void installStockHistoryRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stock/{symbol}/sections/financials", forCompany(backend, historyOf));
    stockGet(backend, "/api/v1/stock/{symbol}/ratios", forCompany(backend, ratiosOf));
}

} // namespace orvex::sample
