/*
 * Computes a company's statements for a fiscal period from a handful of its figures, using fixed
 * ratios and repeatable waves. The period is first reduced to its drivers; income and cash flow
 * scale with the period's own revenue and net income, the balance sheet with a full year's
 * revenue. Totals are built from the same ratios as their parts, so the statements add up, and
 * nothing is stored between calls.
 */
#include "sample_backend/sample_fundamentals.h"

#include <array>
#include <cmath>

namespace orvex::sample {

namespace {

// The fiscal year whose revenue the company record holds.
constexpr int kRecordYear = 2025;
// Each quarter's share of its year's revenue: a little more towards the year end.
constexpr std::array<double, 4> kQuarterShares {0.235, 0.245, 0.255, 0.265};

// Depends on the first letter alone, so symbols that share it share their wobble. The symbol must
// not be empty, as front needs a character.
double fundamentalsSeed(const SampleCompany &company)
{
    return company.symbol.front().unicode() * 7.0;
}

// A small, repeatable wobble so that years do not grow in a straight line.
double revenueWobble(const SampleCompany &company, int year)
{
    return 1 + 0.03 * std::sin(year * 1.7 + fundamentalsSeed(company));
}

double yearRevenue(const SampleCompany &company, int year)
{
    // Dividing by the record year's wobble anchors the curve: for 2025 the power is 1 and the
    // wobbles cancel, leaving company.revenue.
    return company.revenue * std::pow(1 + company.revenueGrowth, year - kRecordYear)
        * revenueWobble(company, year) / revenueWobble(company, kRecordYear);
}

double quarterRevenue(const SampleCompany &company, int year, int quarter)
{
    // The quarter must be 1 to 4, since it indexes the shares. These sum to 1, so four quarters
    // make up the year's revenue.
    return yearRevenue(company, year) * kQuarterShares[std::size_t(quarter - 1)];
}

double quarterNetIncome(const SampleCompany &company, int year, int quarter)
{
    // The margin stays within 8% of netMargin, above or below, and differs from quarter to
    // quarter.
    const double margin = company.netMargin
        * (1 + 0.08 * std::cos(year * 1.3 + quarter * 0.9 + company.revenueGrowth * 10));
    return quarterRevenue(company, year, quarter) * margin;
}

// What a period's lines are sized by: its revenue and net income, the share of a year it
// lasts, and the yearly revenue up to its end, which sizes the balance sheet.
struct PeriodDrivers {
    double revenue = 0;
    double netIncome = 0;
    double fraction = 1;
    double runRate = 0;
};

PeriodDrivers driversOf(const SampleCompany &company, FiscalPeriod period)
{
    PeriodDrivers drivers;
    if (period.quarter == 0) {
        // Margins differ by quarter, so the year's net income has to be summed rather than taken
        // as revenue times one margin.
        for (int quarter = 1; quarter <= 4; ++quarter)
            drivers.netIncome += quarterNetIncome(company, period.year, quarter);
        drivers.revenue = yearRevenue(company, period.year);
        drivers.runRate = drivers.revenue;
        return drivers;
    }
    drivers.revenue = quarterRevenue(company, period.year, period.quarter);
    drivers.netIncome = quarterNetIncome(company, period.year, period.quarter);
    drivers.fraction = 0.25;
    // Adds up the four quarters ending with this one: for the second quarter of 2025, the first
    // two of 2025 and the last two of 2024. For a fourth quarter that is the whole year, so its
    // balance sheet equals the annual one.
    for (int quarter = 1; quarter <= 4; ++quarter) {
        drivers.runRate += quarter <= period.quarter
            ? quarterRevenue(company, period.year, quarter)
            : quarterRevenue(company, period.year - 1, quarter);
    }
    return drivers;
}

IncomeLines incomeFrom(const SampleCompany &company, const PeriodDrivers &drivers)
{
    const double r = drivers.revenue;
    const double net = drivers.netIncome;
    // With revenue 100 and net income 20, gross is 50, operating income 26 and expenses 24.
    // Interest leaves 25.8 before tax, so tax is 5.8, the remainder that leads back to the given
    // net income.
    const double gross = r * 0.3 + net;
    const double operating = net * 1.3;
    const double expenses = gross - operating;
    const double beforeTax = operating - r * 0.006 + r * 0.004;
    const double shares = company.sharesOutstanding;
    // Values are matched to fields by position, so their order must follow IncomeLines; the other
    // two statements work the same way.
    return {r, r - gross, gross, expenses * 0.35, expenses * 0.55, expenses * 0.10, expenses,
        operating, r * 0.006, r * 0.004, operating + r * 0.04, beforeTax, beforeTax - net, net,
        net / shares, net / (shares * 1.01), shares};
}

BalanceLines balanceFrom(const PeriodDrivers &drivers)
{
    const double y = drivers.runRate;
    const double cash = y * 0.15;
    const double currentAssets = cash + y * (0.05 + 0.12 + 0.08 + 0.03);
    const double otherAssets = y * (0.35 + 0.10 + 0.05 + 0.08 + 0.04);
    const double assets = currentAssets + otherAssets;
    const double currentLiabilities = y * (0.07 + 0.03 + 0.02 + 0.04);
    const double otherLiabilities = y * (0.25 + 0.02 + 0.03);
    const double liabilities = currentLiabilities + otherLiabilities;
    // Equity is the balancing item: for a yearly revenue of 100, assets of 105 less liabilities of
    // 46 leave 59. Its three parts below add up to the same amount.
    const double equity = assets - liabilities;
    const double comprehensive = -y * 0.005;
    return {cash, y * 0.05, y * 0.12, y * 0.08, y * 0.03, currentAssets, y * 0.35, y * 0.10,
        y * 0.05, y * 0.08, y * 0.04, otherAssets, assets, y * 0.07, y * 0.03, y * 0.02, y * 0.04,
        currentLiabilities, y * 0.25, y * 0.02, y * 0.03, otherLiabilities, liabilities,
        equity * 0.3, equity * 0.7 - comprehensive, comprehensive, equity, y * 0.28,
        y * 0.28 - cash};
}

CashFlowLines cashFlowFrom(
    const SampleCompany &company, const PeriodDrivers &drivers, const BalanceLines &balance)
{
    const double r = drivers.revenue;
    const double net = drivers.netIncome;
    // The receivables, inventory and payables lines below (0.6%, 0.3% and 0.1% of revenue) add up
    // to this.
    const double workingCapital = -r * 0.01;
    const double operating = net + r * 0.04 + r * 0.02 + workingCapital + r * 0.005;
    const double capex = -r * 0.05;
    const double investing = capex - r * 0.01 - r * 0.03 + r * 0.025 - r * 0.002;
    // The dividend per share covers a year, so a quarter pays a fourth of it.
    const double dividends
        = -company.dividendPerShare * company.sharesOutstanding * drivers.fraction;
    const double financing = -r * 0.03 + dividends + r * 0.005 - r * 0.001;
    const double change = operating + investing + financing;
    // Closing cash comes from the balance sheet and opening cash is worked back from it, so
    // opening plus change equals closing.
    const double endCash = balance.cashAndCashEquivalents;
    return {net, r * 0.04, r * 0.02, workingCapital, -r * 0.006, -r * 0.003, -r * 0.001, r * 0.005,
        operating, -r * 0.01, -r * 0.03, r * 0.025, -r * 0.002, investing, -r * 0.03, dividends,
        r * 0.005, -r * 0.001, financing, change, endCash - change, endCash, capex,
        operating + capex};
}

} // namespace

int lastFiscalYear(QDate day)
{
    return day.year() - 1;
}

QDate FiscalPeriod::end() const
{
    // The whole year ends with month 12. Quarter 2 gives June 1, then July 1, then one day back to
    // June 30, with no table of month lengths.
    const int month = quarter ? quarter * 3 : 12;
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

PeriodFinancials financialsOf(const SampleCompany &company, FiscalPeriod period)
{
    const PeriodDrivers drivers = driversOf(company, period);
    // Built before the cash flow, which takes its closing cash from here.
    const BalanceLines balance = balanceFrom(drivers);
    return {period, incomeFrom(company, drivers), balance, cashFlowFrom(company, drivers, balance)};
}

std::optional<double> compoundGrowth(double first, double last, double years)
{
    // Also keeps the division and the root defined. From 100 to 121 over 2 years gives 0.10.
    if (first <= 0 || last <= 0 || years <= 0)
        return std::nullopt;
    return std::pow(last / first, 1 / years) - 1;
}

} // namespace orvex::sample
