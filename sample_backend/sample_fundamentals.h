#pragma once

#include "sample_backend/sample_universe.h"

#include <QDate>

#include <optional>

// A company's reported figures by fiscal period: the one source of the statements, the financial
// history, the ratios and the overview's key financials, so that a figure reads the same on
// every card. Fiscal years follow the calendar; a year's flows are the sums of its quarters and
// its balance sheet is that of its fourth quarter.
namespace orvex::sample {

// The last fiscal year whose annual report is out on `day`.
int lastFiscalYear(QDate day);

struct FiscalPeriod {
    int year = 0;
    int quarter = 0; // 1 to 4; 0 for the whole year

    QDate end() const;
    FiscalPeriod yearBefore() const { return {year - 1, quarter}; }
};

struct IncomeLines {
    double revenue, costOfRevenue, grossProfit, researchAndDevelopment,
        sellingGeneralAndAdministrative, otherExpenses, operatingExpenses, operatingIncome,
        interestExpense, interestIncome, ebitda, incomeBeforeTax, incomeTaxExpense, netIncome, eps,
        epsDiluted, weightedAverageShares;
};

struct BalanceLines {
    double cashAndCashEquivalents, shortTermInvestments, netReceivables, inventory,
        otherCurrentAssets, totalCurrentAssets, propertyPlantEquipmentNet, goodwill,
        intangibleAssets, longTermInvestments, otherNonCurrentAssets, totalNonCurrentAssets,
        totalAssets, accountPayables, shortTermDebt, deferredRevenue, otherCurrentLiabilities,
        totalCurrentLiabilities, longTermDebt, deferredTaxLiabilities, otherNonCurrentLiabilities,
        totalNonCurrentLiabilities, totalLiabilities, commonStock, retainedEarnings,
        accumulatedOtherComprehensiveIncome, totalStockholdersEquity, totalDebt, netDebt;
};

struct CashFlowLines {
    double netIncome, depreciationAndAmortization, stockBasedCompensation, changeInWorkingCapital,
        accountsReceivables, inventory, accountsPayables, otherNonCashItems, operatingCashFlow,
        acquisitionsNet, purchasesOfInvestments, salesMaturitiesOfInvestments,
        otherInvestingActivities, investingCashFlow, commonStockRepurchased, dividendsPaid,
        netDebtIssuance, otherFinancingActivities, financingCashFlow, netChangeInCash,
        cashAtBeginning, cashAtEnd, capitalExpenditure, freeCashFlow;
};

struct PeriodFinancials {
    FiscalPeriod period;
    IncomeLines income;
    BalanceLines balance;
    CashFlowLines cashFlow;
};

PeriodFinancials financialsOf(const SampleCompany &company, FiscalPeriod period);

// Compound yearly growth from `first` to `last` over `years`, as a fraction; nothing unless both
// ends are above zero.
std::optional<double> compoundGrowth(double first, double last, double years);

} // namespace orvex::sample
