#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One reported period of the financial history.
struct ORVEX_APP_EXPORT FinancialPeriod {
    QString label;
    QString date;
    std::optional<double> revenue, grossProfit, grossMargin, operatingIncome, operatingMargin,
        netIncome, netMargin, epsDiluted, freeCashFlow, fcfMargin, stockBasedCompensation,
        sbcMargin, realFreeCashFlow, realFcfMargin, sbcPercentOfFcf, cash, totalDebt, netCash,
        equity, roe, roce, revenueGrowth;

    static FinancialPeriod fromJson(const json::Object &object);
    // The field of a metric key ("revenue", "net_income", ...); nothing for any other key.
    std::optional<double> getMetric(QStringView key) const;
};

namespace history {

// "—" for an absent or non-finite value throughout.
ORVEX_APP_EXPORT QString formatCurrency(std::optional<double> value);
ORVEX_APP_EXPORT QString formatPercent(std::optional<double> value, bool showPlus = false);
ORVEX_APP_EXPORT QString formatAvg(std::optional<double> value);
ORVEX_APP_EXPORT QString formatEps(std::optional<double> value);

// The periods of `answer` kept for `range`, oldest first.
ORVEX_APP_EXPORT QList<FinancialPeriod> keptPeriods(
    const json::Object &answer, const QString &range);
// Growth per metric key: the server's entries, then compound growth (or, for ROE and ROCE, the
// period mean) computed from the kept periods for the metrics the server left out.
ORVEX_APP_EXPORT QHash<QString, double> growthRates(
    const json::Object &answer, const QList<FinancialPeriod> &periods, const QString &range);
// "<n>Y Annual • SEC As-Reported" and its quarterly and all-years forms; nothing while no
// answer is held, so a loading card never claims zero years.
ORVEX_APP_EXPORT QString subtitle(const QString &range, std::optional<qsizetype> periodCount);

} // namespace history

} // namespace orvex
