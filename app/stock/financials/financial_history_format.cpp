/*
 * Turns the JSON answer of the financial history into periods and into the text shown for them.
 * keptPeriods parses, sorts and trims the list; growthRates takes that result, oldest first, and
 * fills the gaps in the server's growth figures; the formatters turn single values into text.
 * Figures stay optional from parsing to formatting, so a missing one shows as a dash.
 */
#include "app/stock/financials/financial_history_format.h"

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// Gives nothing for an absent or non-string value. An empty string counts as present, so an empty
// label does not fall back to the date.
std::optional<QString> lenientText(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const auto &text = value->get_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool finite(std::optional<double> value)
{
    return value && std::isfinite(*value);
}

} // namespace

FinancialPeriod FinancialPeriod::fromJson(const json::Object &object)
{
    const auto n = [&](std::string_view key) { return json::number(object, key); };
    FinancialPeriod p;
    // A period without a date gets an empty one and so sorts before the dated ones in keptPeriods.
    p.date = lenientText(object, "date").value_or(QString());
    p.label = lenientText(object, "label")
                  .value_or(lenientText(object, "date").value_or(QStringLiteral("—")));
    p.revenue = n("revenue");
    p.grossProfit = n("gross_profit");
    p.grossMargin = n("gross_margin");
    p.operatingIncome = n("operating_income");
    p.operatingMargin = n("operating_margin");
    p.netIncome = n("net_income");
    p.netMargin = n("net_margin");
    p.epsDiluted = n("eps_diluted");
    p.freeCashFlow = n("free_cash_flow");
    p.fcfMargin = n("fcf_margin");
    p.stockBasedCompensation = n("stock_based_compensation");
    p.sbcMargin = n("sbc_margin");
    p.realFreeCashFlow = n("real_free_cash_flow");
    // A figure from the answer wins. Otherwise missing compensation counts as 0: cash flow 100
    // with compensation 30 gives 70, and with none 100.
    if (!p.realFreeCashFlow && p.freeCashFlow)
        p.realFreeCashFlow = *p.freeCashFlow - p.stockBasedCompensation.value_or(0);
    p.realFcfMargin = n("real_fcf_margin");
    p.sbcPercentOfFcf = n("sbc_percent_of_fcf");
    p.cash = n("cash_and_st_investments");
    if (!p.cash)
        p.cash = n("cash_and_cash_equivalents");
    p.totalDebt = n("total_debt");
    p.netCash = n("net_cash");
    // Both parts are needed: cash 50 and debt 80 give -30, but debt alone gives nothing.
    if (!p.netCash && p.cash && p.totalDebt)
        p.netCash = *p.cash - *p.totalDebt;
    p.equity = n("total_stockholders_equity");
    p.roe = n("roe");
    p.roce = n("roce");
    p.revenueGrowth = n("revenue_growth_yoy");
    return p;
}

// Takes the same keys as the growth rates. The margins and revenue growth have no key here and
// return nothing, like an unknown key.
std::optional<double> FinancialPeriod::getMetric(QStringView key) const
{
    const std::pair<QStringView, std::optional<double>> fields[] {{u"revenue", revenue},
        {u"gross_profit", grossProfit}, {u"operating_income", operatingIncome},
        {u"net_income", netIncome}, {u"eps_diluted", epsDiluted}, {u"free_cash_flow", freeCashFlow},
        {u"stock_based_compensation", stockBasedCompensation},
        {u"real_free_cash_flow", realFreeCashFlow}, {u"cash_and_st_investments", cash},
        {u"total_debt", totalDebt}, {u"net_cash", netCash}, {u"total_stockholders_equity", equity},
        {u"roe", roe}, {u"roce", roce}};
    for (const auto &[name, value] : fields) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

namespace history {

QString formatCurrency(std::optional<double> value)
{
    if (!finite(value))
        return QStringLiteral("—");
    const double magnitude = std::abs(*value);
    const QString sign = *value < 0 ? QStringLiteral("-") : QString();
    // Puts the sign before the dollar, so -1,234,000,000 becomes -$1.2B. B is the largest unit:
    // 2.5e12 gives $2500.0B.
    const auto scaled = [&](double unit, QChar suffix) {
        return sign + QLatin1Char('$') + QString::number(magnitude / unit, 'f', 1) + suffix;
    };
    if (magnitude >= 1e9)
        return scaled(1e9, u'B');
    if (magnitude >= 1e6)
        return scaled(1e6, u'M');
    if (magnitude >= 1e3)
        return scaled(1e3, u'K');
    return sign + QLatin1Char('$') + QString::number(magnitude, 'f', 2);
}

// Expects a value already in percent: 12.34 gives 12.3%, or +12.3% with showPlus. Zero gets no
// plus.
QString formatPercent(std::optional<double> value, bool showPlus)
{
    if (!finite(value))
        return QStringLiteral("—");
    const QString plus = showPlus && *value > 0 ? QStringLiteral("+") : QString();
    return plus + QString::number(*value, 'f', 1) + QLatin1Char('%');
}

QString formatAvg(std::optional<double> value)
{
    // Checked here as well, or a missing value would read as a dash followed by (avg).
    return finite(value) ? formatPercent(value) + QStringLiteral(" (avg)") : QStringLiteral("—");
}

QString formatEps(std::optional<double> value)
{
    if (!finite(value))
        return QStringLiteral("—");
    return (*value < 0 ? QStringLiteral("-$") : QStringLiteral("$"))
        + QString::number(std::abs(*value), 'f', 2);
}

QList<FinancialPeriod> keptPeriods(const json::Object &answer, const QString &range)
{
    const json::Value *list = json::find(answer, "periods");
    if (!list || !list->is_array())
        return {};
    QList<FinancialPeriod> periods;
    for (const json::Value &item : list->get_array()) {
        if (item.is_object())
            periods.append(FinancialPeriod::fromJson(item.get_object()));
    }
    // Dates are compared as text, which is chronological for year-month-day strings. Sorting must
    // come before the cut below, which keeps the end of the list.
    std::stable_sort(periods.begin(), periods.end(),
        [](const FinancialPeriod &a, const FinancialPeriod &b) { return a.date < b.date; });
    const qsizetype keep = range == QLatin1String("5Y") ? 5
        : range == QLatin1String("10Y")                 ? 10
        : range == QLatin1String("8Q")                  ? 8
                                                        : periods.size();
    // With 12 periods, 5Y starts at index 7; with 3 the start stays at 0 and all are kept. Ranges
    // not named above keep everything.
    return periods.mid(std::max<qsizetype>(0, periods.size() - keep));
}

QHash<QString, double> growthRates(
    const json::Object &answer, const QList<FinancialPeriod> &periods, const QString &range)
{
    QHash<QString, double> rates;
    if (const json::Value *server = json::find(answer, "cagr"); server && server->is_object()) {
        for (const auto &entry : server->get_object()) {
            if (const auto value = json::number(&entry.value()))
                rates.insert(
                    QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())), *value);
        }
    }
    // One period has no growth, and the means further down are skipped as well.
    if (periods.size() < 2)
        return rates;
    // Counts the intervals between periods: 5 annual periods span 4 years, 8 quarters 7 / 4 =
    // 1.75.
    const double years = double(periods.size() - 1) / (range == QLatin1String("8Q") ? 4.0 : 1.0);
    for (const char16_t *name : {u"revenue", u"gross_profit", u"operating_income", u"net_income",
             u"free_cash_flow", u"stock_based_compensation", u"real_free_cash_flow", u"eps_diluted",
             u"cash_and_st_investments", u"total_debt", u"total_stockholders_equity"}) {
        const QString key = QString::fromUtf16(name);
        if (rates.contains(key))
            continue;
        const auto first = periods.first().getMetric(key);
        const auto last = periods.last().getMetric(key);
        // Uses the two ends only, and both must be above zero for the root to mean anything. From
        // 100 to 146.41 over 4 years gives 10% a year.
        if (first && last && *first > 0 && *last > 0)
            rates.insert(key, (std::pow(*last / *first, 1.0 / years) - 1) * 100);
    }
    for (const char16_t *name : {u"roe", u"roce"}) {
        const QString key = QString::fromUtf16(name);
        if (rates.contains(key))
            continue;
        double sum = 0;
        int count = 0;
        for (const FinancialPeriod &period : periods) {
            // Periods without a figure are left out of the divisor: 10, none and 20 average 15.
            if (const auto value = period.getMetric(key); finite(value)) {
                sum += *value;
                ++count;
            }
        }
        if (count > 0)
            rates.insert(key, sum / count);
    }
    return rates;
}

QString subtitle(const QString &range, std::optional<qsizetype> periodCount)
{
    const QString source = QStringLiteral(" • SEC As-Reported");
    if (range == QLatin1String("8Q"))
        return QStringLiteral("8 Quarters") + source;
    // Drops the space, bullet and space in front, as no text precedes them here.
    if (!periodCount)
        return source.mid(3);
    if (range == QLatin1String("ALL"))
        return QStringLiteral("All Years (%1Y)").arg(*periodCount) + source;
    // The number is periodCount, not the range: 5Y with a count of 4 reads 4Y Annual.
    return QStringLiteral("%1Y Annual").arg(*periodCount) + source;
}

} // namespace history

} // namespace orvex
