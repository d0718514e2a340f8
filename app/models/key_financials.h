#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QString>

#include <optional>

// Figures of a company read from a loose section object, in which one figure may sit under
// several keys and in nested objects: each is the first key, in the first place, whose value
// reads as a number.
namespace orvex {

class ORVEX_APP_EXPORT StockKeyFinancials {
public:
    struct Fields {
        std::optional<double> eps;
        std::optional<double> peRatio;
        std::optional<double> revenue;
        std::optional<double> totalAssets;
        std::optional<double> totalDebt;
        std::optional<double> cashAndEquivalents;
        QString currency; // never empty
    };

    explicit StockKeyFinancials(Fields fields);
    // Searches the object, then its "key_financials" object. Throws JsonTypeError when the
    // currency is present and not text.
    static StockKeyFinancials fromMap(
        const json::Object &object, const QString &defaultCurrency = QStringLiteral("USD"));

    std::optional<double> eps() const { return m.eps; }
    std::optional<double> peRatio() const { return m.peRatio; }
    std::optional<double> revenue() const { return m.revenue; }
    std::optional<double> totalAssets() const { return m.totalAssets; }
    std::optional<double> totalDebt() const { return m.totalDebt; }
    std::optional<double> cashAndEquivalents() const { return m.cashAndEquivalents; }
    const QString &currency() const { return m.currency; }

private:
    Fields m;
};

// Growth rates and returns as fractions (0.12 is 12 %).
class ORVEX_APP_EXPORT StockGrowthMetrics {
public:
    struct Fields {
        std::optional<double> revenueGrowth;
        std::optional<double> epsGrowth;
        std::optional<double> fcfGrowth;
        std::optional<double> roce;
        std::optional<double> roe;
        std::optional<double> debtToEquity;
    };

    explicit StockGrowthMetrics(Fields fields);
    // Searches the object, then its "growth_metrics" and "roce_roe_5y_avg" objects; never throws.
    static StockGrowthMetrics fromMap(const json::Object &object);

    std::optional<double> revenueGrowth() const { return m.revenueGrowth; }
    std::optional<double> epsGrowth() const { return m.epsGrowth; }
    std::optional<double> fcfGrowth() const { return m.fcfGrowth; }
    std::optional<double> roce() const { return m.roce; }
    std::optional<double> roe() const { return m.roe; }
    std::optional<double> debtToEquity() const { return m.debtToEquity; }

private:
    Fields m;
};

} // namespace orvex
