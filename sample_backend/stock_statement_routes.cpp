#include "sample_backend/stock_route_parts.h"

#include <QDate>

#include <cmath>
#include <string>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kAnnualPeriods = 6;
constexpr int kQuarterlyPeriods = 12;
// The server keeps fewer quarterly balance sheets than income statements.
constexpr int kQuarterlyBalanceSheets = 8;

// The class B listing files no statements of its own.
bool filesStatements(const SampleCompany &company)
{
    return company.symbol != QLatin1String("JNPR.B");
}

struct Period {
    double margin; // net margin of the period
    int year;
    int quarter; // 0 for a fiscal year
    double revenue; // of the period
    double yearlyRevenue; // the run rate the balance sheet is sized by
    double fraction; // of a year
};

// A small, repeatable wobble so that periods do not grow in a straight line.
double wobble(const SampleCompany &company, int index)
{
    const double seed = company.symbol.front().unicode() * 7 + index * 13;
    return 1 + 0.03 * std::sin(seed);
}

Object header(const Period &period)
{
    const int month = period.quarter ? period.quarter * 3 : 12;
    const QDate end = QDate(period.year, month, 1).addMonths(1).addDays(-1);
    return {{"fiscal_year", period.year},
        {"period", period.quarter ? "Q" + std::to_string(period.quarter) : std::string("FY")},
        {"date", end.toString(Qt::ISODate).toStdString()}};
}

Object incomeOf(const SampleCompany &company, const Period &period)
{
    const double r = period.revenue;
    const double gross = r * (period.margin + 0.3);
    const double operating = r * period.margin * 1.3;
    const double expenses = gross - operating;
    const double net = r * period.margin;
    const double beforeTax = operating - r * 0.006 + r * 0.004;
    const double shares = company.sharesOutstanding;
    Object row = header(period);
    row.insert({{"revenue", r}, {"cost_of_revenue", r - gross}, {"gross_profit", gross},
        {"research_and_development_expenses", expenses * 0.35},
        {"selling_general_and_administrative_expenses", expenses * 0.55},
        {"other_expenses", expenses * 0.10}, {"operating_expenses", expenses},
        {"operating_income", operating}, {"interest_expense", r * 0.006},
        {"interest_income", r * 0.004}, {"ebitda", operating + r * 0.04}, {"ebit", operating},
        {"income_before_tax", beforeTax}, {"income_tax_expense", beforeTax - net},
        {"net_income", net}, {"eps", net / shares}, {"eps_diluted", net / (shares * 1.01)},
        {"weighted_average_shs_out", shares}});
    return row;
}

double cashOf(const Period &period)
{
    return period.yearlyRevenue * 0.15;
}

Object balanceOf(const Period &period)
{
    const double y = period.yearlyRevenue;
    const double cash = cashOf(period);
    const double currentAssets = cash + y * (0.05 + 0.12 + 0.08 + 0.03);
    const double otherAssets = y * (0.35 + 0.10 + 0.05 + 0.08 + 0.04);
    const double assets = currentAssets + otherAssets;
    const double currentLiabilities = y * (0.07 + 0.03 + 0.02 + 0.04);
    const double otherLiabilities = y * (0.25 + 0.02 + 0.03);
    const double liabilities = currentLiabilities + otherLiabilities;
    const double equity = assets - liabilities;
    const double comprehensive = -y * 0.005;
    Object row = header(period);
    row.insert({{"cash_and_cash_equivalents", cash}, {"short_term_investments", y * 0.05},
        {"net_receivables", y * 0.12}, {"inventory", y * 0.08}, {"other_current_assets", y * 0.03},
        {"total_current_assets", currentAssets}, {"property_plant_equipment_net", y * 0.35},
        {"goodwill", y * 0.10}, {"intangible_assets", y * 0.05},
        {"long_term_investments", y * 0.08}, {"other_non_current_assets", y * 0.04},
        {"total_non_current_assets", otherAssets}, {"total_assets", assets},
        {"account_payables", y * 0.07}, {"short_term_debt", y * 0.03},
        {"deferred_revenue", y * 0.02}, {"other_current_liabilities", y * 0.04},
        {"total_current_liabilities", currentLiabilities}, {"long_term_debt", y * 0.25},
        {"deferred_tax_liabilities_non_current", y * 0.02},
        {"other_non_current_liabilities", y * 0.03},
        {"total_non_current_liabilities", otherLiabilities}, {"total_liabilities", liabilities},
        {"common_stock", equity * 0.3}, {"retained_earnings", equity * 0.7 - comprehensive},
        {"accumulated_other_comprehensive_income_loss", comprehensive},
        {"total_stockholders_equity", equity}, {"total_liabilities_and_total_equity", assets},
        {"total_debt", y * 0.28}, {"net_debt", y * 0.28 - cash}});
    return row;
}

Object cashFlowOf(const SampleCompany &company, const Period &period)
{
    const double r = period.revenue;
    const double net = r * period.margin;
    const double workingCapital = -r * 0.01;
    const double operating = net + r * 0.04 + r * 0.02 + workingCapital + r * 0.005;
    const double capex = -r * 0.05;
    const double investing = capex - r * 0.01 - r * 0.03 + r * 0.025 - r * 0.002;
    const double dividends
        = -company.dividendPerShare * company.sharesOutstanding * period.fraction;
    const double financing = -r * 0.03 + dividends + r * 0.005 - r * 0.001;
    const double change = operating + investing + financing;
    const double endCash = cashOf(period);
    Object row = header(period);
    row.insert({{"net_income", net}, {"depreciation_and_amortization", r * 0.04},
        {"stock_based_compensation", r * 0.02}, {"change_in_working_capital", workingCapital},
        {"accounts_receivables", -r * 0.006}, {"inventory", -r * 0.003},
        {"accounts_payables", -r * 0.001}, {"other_non_cash_items", r * 0.005},
        {"operating_cash_flow", operating}, {"acquisitions_net", -r * 0.01},
        {"purchases_of_investments", -r * 0.03}, {"sales_maturities_of_investments", r * 0.025},
        {"other_investing_activities", -r * 0.002},
        {"net_cash_provided_by_investing_activities", investing},
        {"common_stock_repurchased", -r * 0.03}, {"net_dividends_paid", dividends},
        {"net_debt_issuance", r * 0.005}, {"other_financing_activities", -r * 0.001},
        {"net_cash_provided_by_financing_activities", financing}, {"net_change_in_cash", change},
        {"cash_at_beginning_of_period", endCash - change}, {"cash_at_end_of_period", endCash},
        {"capital_expenditure", capex}, {"free_cash_flow", operating + capex}});
    // Quarterly filings here carry only the summary names of these two lines.
    if (!period.quarter) {
        row["net_cash_provided_by_operating_activities"] = operating;
        row["investments_in_property_plant_and_equipment"] = capex;
    }
    return row;
}

HttpResponse statementsOf(const HttpRequest &request, const SampleCompany &company)
{
    const QString kind = request.query().queryItemValue(QStringLiteral("period"));
    const bool quarterly = kind == QLatin1String("quarterly");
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
    for (int back = 0; back < count; ++back) {
        const double yearsBack = quarterly ? back / 4.0 : back;
        const double yearly = company.revenue / std::pow(1 + company.revenueGrowth, yearsBack)
            * wobble(company, back);
        const double margin
            = company.netMargin * (1 + 0.08 * std::cos(back * 1.7 + company.revenueGrowth * 10));
        const Period period {margin, lastFiscalYear() - (quarterly ? back / 4 : back),
            quarterly ? 4 - back % 4 : 0, quarterly ? yearly / 4 : yearly, yearly,
            quarterly ? 0.25 : 1.0};
        income.push_back(incomeOf(company, period));
        if (!quarterly || back < kQuarterlyBalanceSheets)
            balance.push_back(balanceOf(period));
        cashFlow.push_back(cashFlowOf(company, period));
    }
    return section(company,
        {{"symbol", jsonText(company.symbol)}, {"period", jsonText(kind)}, {"currency", "USD"},
            {"income_statements", std::move(income)}, {"balance_sheets", std::move(balance)},
            {"cash_flow_statements", std::move(cashFlow)}});
}

} // namespace

void installStockStatementRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stock/{symbol}/sections/statements", forCompany(statementsOf));
}

} // namespace orvex::sample
