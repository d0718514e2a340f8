/*
 * Serves a company's income statements, balance sheets and cash flows in one answer, annual or
 * quarterly. statementsOf walks back from the last fiscal year, asks the model for each period's
 * financials once and turns them into three rows, one per statement, which share the same leading
 * period fields. The lists run from the newest period to the oldest and go out in the common
 * section envelope. No state is kept; the clock's day decides which fiscal year comes first.
 */
#include "sample_backend/stock_route_parts.h"

#include <string>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kAnnualPeriods = 6;
// Three full fiscal years, since the walk starts at a fourth quarter and takes four quarters a
// year.
constexpr int kQuarterlyPeriods = 12;
// The server keeps fewer quarterly balance sheets than income statements.
constexpr int kQuarterlyBalanceSheets = 8;

// The class B listing files no statements of its own.
bool filesStatements(const SampleCompany &company)
{
    // A false result makes the period count zero, so such a company still gets an "available"
    // section, with three empty lists.
    return company.symbol != QLatin1String("JNPR.B");
}

// Starts each statement row. Quarter 0 stands for the whole year and is named "FY"; quarter 3
// becomes "Q3". The date is the period's last day, which lets a reader match rows across the three
// lists.
Object header(FiscalPeriod period)
{
    return {{"fiscal_year", period.year},
        {"period",
            (period.quarter ? QStringLiteral("Q%1").arg(period.quarter) : QStringLiteral("FY"))
                .toStdString()},
        {"date", isoDate(period.end())}};
}

Object incomeJson(const PeriodFinancials &financials)
{
    const IncomeLines &i = financials.income;
    Object row = header(financials.period);
    // The keys are added to the header's, so they must not reuse its names: insert leaves a key
    // that is already there unchanged. Operating income goes out twice, as operating_income and as
    // ebit.
    row.insert({{"revenue", i.revenue}, {"cost_of_revenue", i.costOfRevenue},
        {"gross_profit", i.grossProfit},
        {"research_and_development_expenses", i.researchAndDevelopment},
        {"selling_general_and_administrative_expenses", i.sellingGeneralAndAdministrative},
        {"other_expenses", i.otherExpenses}, {"operating_expenses", i.operatingExpenses},
        {"operating_income", i.operatingIncome}, {"interest_expense", i.interestExpense},
        {"interest_income", i.interestIncome}, {"ebitda", i.ebitda}, {"ebit", i.operatingIncome},
        {"income_before_tax", i.incomeBeforeTax}, {"income_tax_expense", i.incomeTaxExpense},
        {"net_income", i.netIncome}, {"eps", i.eps}, {"eps_diluted", i.epsDiluted},
        {"weighted_average_shs_out", i.weightedAverageShares}});
    return row;
}

Object balanceJson(const PeriodFinancials &financials)
{
    const BalanceLines &b = financials.balance;
    Object row = header(financials.period);
    // The combined liabilities and equity line is sent as total assets, the figure it equals in a
    // balanced sheet, rather than summed from its two parts.
    row.insert({{"cash_and_cash_equivalents", b.cashAndCashEquivalents},
        {"short_term_investments", b.shortTermInvestments}, {"net_receivables", b.netReceivables},
        {"inventory", b.inventory}, {"other_current_assets", b.otherCurrentAssets},
        {"total_current_assets", b.totalCurrentAssets},
        {"property_plant_equipment_net", b.propertyPlantEquipmentNet}, {"goodwill", b.goodwill},
        {"intangible_assets", b.intangibleAssets}, {"long_term_investments", b.longTermInvestments},
        {"other_non_current_assets", b.otherNonCurrentAssets},
        {"total_non_current_assets", b.totalNonCurrentAssets}, {"total_assets", b.totalAssets},
        {"account_payables", b.accountPayables}, {"short_term_debt", b.shortTermDebt},
        {"deferred_revenue", b.deferredRevenue},
        {"other_current_liabilities", b.otherCurrentLiabilities},
        {"total_current_liabilities", b.totalCurrentLiabilities},
        {"long_term_debt", b.longTermDebt},
        {"deferred_tax_liabilities_non_current", b.deferredTaxLiabilities},
        {"other_non_current_liabilities", b.otherNonCurrentLiabilities},
        {"total_non_current_liabilities", b.totalNonCurrentLiabilities},
        {"total_liabilities", b.totalLiabilities}, {"common_stock", b.commonStock},
        {"retained_earnings", b.retainedEarnings},
        {"accumulated_other_comprehensive_income_loss", b.accumulatedOtherComprehensiveIncome},
        {"total_stockholders_equity", b.totalStockholdersEquity},
        {"total_liabilities_and_total_equity", b.totalAssets}, {"total_debt", b.totalDebt},
        {"net_debt", b.netDebt}});
    return row;
}

Object cashFlowJson(const PeriodFinancials &financials)
{
    const CashFlowLines &c = financials.cashFlow;
    Object row = header(financials.period);
    row.insert({{"net_income", c.netIncome},
        {"depreciation_and_amortization", c.depreciationAndAmortization},
        {"stock_based_compensation", c.stockBasedCompensation},
        {"change_in_working_capital", c.changeInWorkingCapital},
        {"accounts_receivables", c.accountsReceivables}, {"inventory", c.inventory},
        {"accounts_payables", c.accountsPayables}, {"other_non_cash_items", c.otherNonCashItems},
        {"operating_cash_flow", c.operatingCashFlow}, {"acquisitions_net", c.acquisitionsNet},
        {"purchases_of_investments", c.purchasesOfInvestments},
        {"sales_maturities_of_investments", c.salesMaturitiesOfInvestments},
        {"other_investing_activities", c.otherInvestingActivities},
        {"net_cash_provided_by_investing_activities", c.investingCashFlow},
        {"common_stock_repurchased", c.commonStockRepurchased},
        {"net_dividends_paid", c.dividendsPaid}, {"net_debt_issuance", c.netDebtIssuance},
        {"other_financing_activities", c.otherFinancingActivities},
        {"net_cash_provided_by_financing_activities", c.financingCashFlow},
        {"net_change_in_cash", c.netChangeInCash},
        {"cash_at_beginning_of_period", c.cashAtBeginning}, {"cash_at_end_of_period", c.cashAtEnd},
        {"capital_expenditure", c.capitalExpenditure}, {"free_cash_flow", c.freeCashFlow}});
    // Quarterly filings here carry only the summary names of these two lines.
    if (!financials.period.quarter) {
        // Annual rows hold both names for each figure: this one repeats operating_cash_flow and
        // the next repeats capital_expenditure. A reader that must handle both kinds of period
        // should use the summary names.
        row["net_cash_provided_by_operating_activities"] = c.operatingCashFlow;
        row["investments_in_property_plant_and_equipment"] = c.capitalExpenditure;
    }
    return row;
}

HttpResponse statementsOf(const HttpRequest &request, const SampleCompany &company, QDate day)
{
    const QString kind = request.query().queryItemValue(QStringLiteral("period"));
    const bool quarterly = kind == QLatin1String("quarterly");
    // Any other value, a missing or differently cased one included, gets a JSON answer with the
    // status "unavailable" and not a bad-request response, so callers have to look at the status
    // field.
    if (!quarterly && kind != QLatin1String("annual")) {
        return HttpResponse::json(
            Object {{"symbol", jsonText(company.symbol)}, {"status", "unavailable"},
                {"error", "Statements come as annual or quarterly figures."}});
    }
    Array income;
    Array balance;
    Array cashFlow;
    const int count
        = filesStatements(company) ? (quarterly ? kQuarterlyPeriods : kAnnualPeriods) : 0;
    const int lastYear = lastFiscalYear(day);
    for (int back = 0; back < count; ++back) {
        // With a last fiscal year of 2024, quarterly steps 0 to 3 give Q4 to Q1 of 2024, step 4
        // gives Q4 of 2023 and step 11 ends at Q1 of 2022. Annual step 5 gives 2019 with quarter
        // 0, the full year.
        const FiscalPeriod period = quarterly ? FiscalPeriod {lastYear - back / 4, 4 - back % 4}
                                              : FiscalPeriod {lastYear - back, 0};
        // One result feeds all three rows, so the statements of a period come from the same
        // figures.
        const PeriodFinancials financials = financialsOf(company, period);
        income.push_back(incomeJson(financials));
        // Quarterly answers hold 12 income, 8 balance and 12 cash flow rows. The oldest ones are
        // left out, so equal indexes still mean the same period as far as the balance list
        // reaches.
        if (!quarterly || back < kQuarterlyBalanceSheets)
            balance.push_back(balanceJson(financials));
        cashFlow.push_back(cashFlowJson(financials));
    }
    // The symbol stands both in the envelope and inside the data, and the period is echoed as it
    // was asked for.
    return section(company, day,
        {{"symbol", jsonText(company.symbol)}, {"period", jsonText(kind)}, {"currency", "USD"},
            {"income_statements", std::move(income)}, {"balance_sheets", std::move(balance)},
            {"cash_flow_statements", std::move(cashFlow)}});
}

} // namespace

void installStockStatementRoutes(SampleBackend &backend)
{
    stockGet(
        backend, "/api/v1/stock/{symbol}/sections/statements", forCompany(backend, statementsOf));
}

} // namespace orvex::sample
