/*
 * Holds the financial ratios answer as two classes that cannot be edited field by field once
 * built. Each wraps a public Fields aggregate in a private member: the builder fills Fields by
 * name, the constructor takes it over, and const accessors expose it. FinancialRatiosData contains
 * at most one FinancialRatiosRecord, the one for the year shown. Missing figures travel as empty
 * optionals all the way to the caller.
 */
#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// The ratios of one fiscal year.
class ORVEX_APP_EXPORT FinancialRatiosRecord {
public:
    // Public so that callers, including the key table in the source file, can name its members.
    // Each ratio here needs a matching row in that table and an accessor below, or it is never
    // read or never seen.
    struct Fields {
        // "USD" when the answer names no currency; the default applies in fromJson, not here, so a
        // hand-built Fields starts with an empty text.
        QString reportedCurrency;
        // Valuation multiples.
        std::optional<double> priceToEarningsRatio;
        std::optional<double> priceToSalesRatio;
        std::optional<double> priceToBookRatio;
        std::optional<double> enterpriseValueMultiple;
        std::optional<double> priceToEarningsGrowthRatio;
        std::optional<double> priceToFreeCashFlowRatio;
        // Kept beside the company's own ratio for comparison; both this and the historical average
        // are read from the answer, not calculated.
        std::optional<double> currentPeerAveragePriceToEarningsRatio;
        std::optional<double> historicalAveragePriceToEarningsRatio;
        std::optional<double> priceToOperatingCashFlowRatio;
        // Profitability margins, as fractions.
        std::optional<double> grossProfitMargin;
        // As a fraction, 0.25 stands for 25%, so a view has to scale it before adding a percent
        // sign.
        std::optional<double> operatingProfitMargin;
        std::optional<double> netProfitMargin;
        std::optional<double> ebitdaMargin;
        std::optional<double> ebitMargin;
        std::optional<double> pretaxProfitMargin;
        // Liquidity and solvency.
        std::optional<double> currentRatio;
        std::optional<double> quickRatio;
        std::optional<double> cashRatio;
        std::optional<double> debtToEquityRatio;
        std::optional<double> debtToAssetsRatio;
        std::optional<double> interestCoverageRatio;
        std::optional<double> financialLeverageRatio;
        // Per share, in the reported currency.
        std::optional<double> revenuePerShare;
        // These amounts carry no currency of their own and need reportedCurrency to be shown
        // correctly.
        std::optional<double> freeCashFlowPerShare;
        std::optional<double> bookValuePerShare;
        std::optional<double> netIncomePerShare;
        std::optional<double> cashPerShare;
        std::optional<double> operatingCashFlowPerShare;
    };

    // Stores the fields as given, with no validation or default for the currency. It is explicit
    // so that a Fields value does not turn into a record unnoticed.
    explicit FinancialRatiosRecord(Fields fields);
    // Never throws: the currency is taken in text form and every ratio read as a number.
    static FinancialRatiosRecord fromJson(const json::Object &object);

    // Returns a reference into this object, so it must not be kept beyond the record's life. The
    // ratio accessors return small copies instead.
    const QString &reportedCurrency() const { return m.reportedCurrency; }
    // Valuation multiples.
    std::optional<double> priceToEarningsRatio() const { return m.priceToEarningsRatio; }
    // An empty result means the figure was not available; callers should test it before use and
    // not treat it as 0.
    std::optional<double> priceToSalesRatio() const { return m.priceToSalesRatio; }
    std::optional<double> priceToBookRatio() const { return m.priceToBookRatio; }
    std::optional<double> enterpriseValueMultiple() const { return m.enterpriseValueMultiple; }
    std::optional<double> priceToEarningsGrowthRatio() const
    {
        return m.priceToEarningsGrowthRatio;
    }
    std::optional<double> priceToFreeCashFlowRatio() const { return m.priceToFreeCashFlowRatio; }
    std::optional<double> currentPeerAveragePriceToEarningsRatio() const
    {
        return m.currentPeerAveragePriceToEarningsRatio;
    }
    std::optional<double> historicalAveragePriceToEarningsRatio() const
    {
        return m.historicalAveragePriceToEarningsRatio;
    }
    std::optional<double> priceToOperatingCashFlowRatio() const
    {
        return m.priceToOperatingCashFlowRatio;
    }
    // Profitability margins, as fractions.
    std::optional<double> grossProfitMargin() const { return m.grossProfitMargin; }
    std::optional<double> operatingProfitMargin() const { return m.operatingProfitMargin; }
    std::optional<double> netProfitMargin() const { return m.netProfitMargin; }
    std::optional<double> ebitdaMargin() const { return m.ebitdaMargin; }
    std::optional<double> ebitMargin() const { return m.ebitMargin; }
    std::optional<double> pretaxProfitMargin() const { return m.pretaxProfitMargin; }
    // Liquidity and solvency.
    std::optional<double> currentRatio() const { return m.currentRatio; }
    std::optional<double> quickRatio() const { return m.quickRatio; }
    std::optional<double> cashRatio() const { return m.cashRatio; }
    std::optional<double> debtToEquityRatio() const { return m.debtToEquityRatio; }
    std::optional<double> debtToAssetsRatio() const { return m.debtToAssetsRatio; }
    std::optional<double> interestCoverageRatio() const { return m.interestCoverageRatio; }
    std::optional<double> financialLeverageRatio() const { return m.financialLeverageRatio; }
    // Per share, in the reported currency.
    std::optional<double> revenuePerShare() const { return m.revenuePerShare; }
    std::optional<double> freeCashFlowPerShare() const { return m.freeCashFlowPerShare; }
    std::optional<double> bookValuePerShare() const { return m.bookValuePerShare; }
    std::optional<double> netIncomePerShare() const { return m.netIncomePerShare; }
    std::optional<double> cashPerShare() const { return m.cashPerShare; }
    std::optional<double> operatingCashFlowPerShare() const { return m.operatingCashFlowPerShare; }

private:
    // The sole state of the class. With no setters, it changes only when the whole record is
    // assigned or moved from.
    Fields m;
};

// The ratios answer: the years that have ratios, the year shown and its ratios, if any.
class ORVEX_APP_EXPORT FinancialRatiosData {
public:
    // The source file fills this with designated initializers, which C++ requires in declaration
    // order, so reordering these members breaks that code.
    struct Fields {
        // Years in text form, in the order the server sent them; null entries are left out.
        QStringList availableYears;
        // Not checked against availableYears, so a caller must not assume that it is found in the
        // list.
        std::optional<QString> selectedYear;
        // Empty when the answer has no ratios object, even if a year is selected.
        std::optional<FinancialRatiosRecord> ratios;
    };

    // Takes ownership of the fields without checking that the year, the list and the ratios agree
    // with each other.
    explicit FinancialRatiosData(Fields fields);
    // Throws JsonTypeError when "available_years" is not a list or "symbol" or "status" is
    // not text.
    static FinancialRatiosData fromJson(const json::Object &object);

    const QStringList &availableYears() const { return m.availableYears; }
    // A reference to the stored optional: test it for a value, and copy it if it has to outlive
    // this object.
    const std::optional<QString> &selectedYear() const { return m.selectedYear; }
    const std::optional<FinancialRatiosRecord> &ratios() const { return m.ratios; }

private:
    Fields m;
};

} // namespace orvex
