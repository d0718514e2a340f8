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

constexpr int kRatioYears = 5;
constexpr int kFirstHistoryYear = 2010;

bool hasNoHistory(const SampleCompany &company)
{
    return company.symbol == u"IRNW";
}
bool hasNoRatios(const SampleCompany &company)
{
    return company.symbol == u"RVRS";
}

// The figures of one period, `yearsBack` years before the latest fiscal year and lasting
// `span` of a year; a small per-company wobble keeps the years from lying on one curve.
struct PeriodFigures {
    double revenue, grossProfit, operatingIncome, netIncome, eps, freeCashFlow, sbc, cash, debt,
        equity;
};

PeriodFigures figuresAt(const SampleCompany &company, double yearsBack, double span)
{
    const double wobble = 1 + 0.03 * std::sin(yearsBack * 1.7 + company.symbol.size());
    const double revenue
        = company.revenue / std::pow(1 + company.revenueGrowth, yearsBack) * wobble * span;
    const double netMargin = company.netMargin * (1 + 0.1 * std::cos(yearsBack * 1.3));
    const double netIncome = revenue * netMargin;
    const double scale = company.revenue / std::pow(1 + company.revenueGrowth, yearsBack);
    return {revenue, revenue * (company.netMargin + 0.3), revenue * netMargin * 1.3, netIncome,
        netIncome / company.sharesOutstanding, netIncome * 1.15 + revenue * 0.02, revenue * 0.025,
        scale * 0.25, scale * 0.3, scale * 0.9};
}

Object periodObject(const PeriodFigures &f, const PeriodFigures &before, const std::string &date,
    const std::string &label)
{
    const auto percentOf = [&](double part) { return part / f.revenue * 100; };
    const double realFcf = f.freeCashFlow - f.sbc;
    return {{"date", date}, {"label", label}, {"revenue", f.revenue},
        {"gross_profit", f.grossProfit}, {"gross_margin", percentOf(f.grossProfit)},
        {"operating_income", f.operatingIncome}, {"operating_margin", percentOf(f.operatingIncome)},
        {"net_income", f.netIncome}, {"net_margin", percentOf(f.netIncome)}, {"eps_diluted", f.eps},
        {"free_cash_flow", f.freeCashFlow}, {"fcf_margin", percentOf(f.freeCashFlow)},
        {"stock_based_compensation", f.sbc}, {"sbc_margin", percentOf(f.sbc)},
        {"real_free_cash_flow", realFcf}, {"real_fcf_margin", percentOf(realFcf)},
        {"sbc_percent_of_fcf", f.freeCashFlow > 0 ? f.sbc / f.freeCashFlow * 100 : 0.0},
        {"cash_and_st_investments", f.cash}, {"total_debt", f.debt}, {"net_cash", f.cash - f.debt},
        {"total_stockholders_equity", f.equity}, {"roe", f.netIncome / f.equity * 100},
        {"roce", f.operatingIncome / (f.equity + f.debt) * 100},
        {"revenue_growth_yoy", (f.revenue / before.revenue - 1) * 100}};
}

HttpResponse historyOf(const HttpRequest &request, const SampleCompany &company)
{
    const QString range = request.query().queryItemValue(QStringLiteral("range"));
    const QHash<QString, int> annualSpans {{QStringLiteral("5Y"), 5}, {QStringLiteral("10Y"), 10},
        {QStringLiteral("ALL"), lastFiscalYear() - kFirstHistoryYear + 1}};
    const bool quarterly = range == QLatin1String("8Q");
    if (!quarterly && !annualSpans.contains(range))
        return badRequest(QStringLiteral("The range must be 5Y, 10Y, ALL or 8Q."));
    Array periods;
    if (!hasNoHistory(company)) {
        const int count = quarterly ? 8 : annualSpans.value(range);
        for (int back = count - 1; back >= 0; --back) {
            if (quarterly) {
                const int year = lastFiscalYear() - back / 4;
                const int quarter = 4 - back % 4;
                const QDate end = QDate(year, quarter * 3, 1).addMonths(1).addDays(-1);
                periods.push_back(periodObject(figuresAt(company, back / 4.0, 0.25),
                    figuresAt(company, back / 4.0 + 1, 0.25), isoDate(end),
                    "Q" + std::to_string(quarter) + " " + std::to_string(year)));
            } else {
                const int year = lastFiscalYear() - back;
                periods.push_back(
                    periodObject(figuresAt(company, back, 1), figuresAt(company, back + 1, 1),
                        std::to_string(year) + "-12-31", "FY" + std::to_string(year)));
            }
        }
    }
    // The server reports revenue growth itself; the client works out the rest.
    Object cagr;
    if (!periods.empty())
        cagr["revenue"] = company.revenueGrowth * 100;
    return section(company,
        {{"symbol", jsonText(company.symbol)}, {"period_type", quarterly ? "quarterly" : "annual"},
            {"periods", std::move(periods)}, {"cagr", std::move(cagr)}});
}

Object ratiosAt(const SampleCompany &company, int yearsBack)
{
    const PeriodFigures f = figuresAt(company, yearsBack, 1);
    const CompanyFigures market = figuresOf(company);
    const double cap = market.marketCap / std::pow(1 + company.revenueGrowth, yearsBack);
    const double shares = company.sharesOutstanding;
    const double assets = f.equity + f.debt + f.revenue * 0.4;
    const double ebitda = f.operatingIncome * 1.2;
    Object ratios {{"price_to_sales_ratio", cap / f.revenue},
        {"price_to_book_ratio", cap / f.equity},
        {"enterprise_value_multiple", (cap + f.debt - f.cash) / ebitda},
        {"price_to_free_cash_flow_ratio", cap / f.freeCashFlow},
        {"price_to_operating_cash_flow_ratio", cap / (f.freeCashFlow * 1.25)},
        {"gross_profit_margin", f.grossProfit / f.revenue},
        {"operating_profit_margin", f.operatingIncome / f.revenue},
        {"net_profit_margin", f.netIncome / f.revenue}, {"ebitda_margin", ebitda / f.revenue},
        {"ebit_margin", f.operatingIncome / f.revenue},
        {"pretax_profit_margin", f.netIncome * 1.2 / f.revenue},
        {"current_ratio", 1.2 + 0.05 * yearsBack}, {"quick_ratio", 0.95 + 0.04 * yearsBack},
        {"cash_ratio", f.cash / (f.revenue * 0.35)}, {"debt_to_equity_ratio", f.debt / f.equity},
        {"debt_to_assets_ratio", f.debt / assets},
        {"interest_coverage_ratio", f.operatingIncome / (f.debt * 0.045)},
        {"financial_leverage_ratio", assets / f.equity}, {"revenue_per_share", f.revenue / shares},
        {"free_cash_flow_per_share", f.freeCashFlow / shares},
        {"book_value_per_share", f.equity / shares}, {"net_income_per_share", f.netIncome / shares},
        {"cash_per_share", f.cash / shares},
        {"operating_cash_flow_per_share", f.freeCashFlow * 1.25 / shares}};
    if (f.netIncome > 0) {
        const double pe = cap / f.netIncome;
        ratios["price_to_earnings_ratio"] = pe;
        ratios["price_to_earnings_growth_ratio"]
            = company.revenueGrowth > 0 ? pe / (company.revenueGrowth * 100) : 0.0;
        ratios["historical_average_price_to_earnings_ratio"] = pe * 0.92;
        // Larger companies are compared with their peers; the rest with their own history.
        if (company.revenue > 5e10)
            ratios["current_peer_average_price_to_earnings_ratio"] = pe * 0.85;
    }
    return ratios;
}

HttpResponse ratiosOf(const HttpRequest &request, const SampleCompany &company)
{
    if (hasNoRatios(company))
        return HttpResponse::json(
            Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
                {"available_years", Array {}}, {"selected_year", nullptr}, {"ratios", nullptr}});
    Array years;
    for (int back = 0; back < kRatioYears; ++back)
        years.emplace_back(std::to_string(lastFiscalYear() - back));
    const std::optional<qint64> year
        = queryNumber(request, QStringLiteral("year"), lastFiscalYear(), 1, 9999);
    if (!year)
        return badQuery(QStringLiteral("year"));
    if (*year > lastFiscalYear() || *year <= lastFiscalYear() - kRatioYears)
        return notFound(QStringLiteral("No ratios are available for that year."));
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"available_years", std::move(years)}, {"selected_year", jsonText(QString::number(*year))},
        {"reported_currency", "USD"},
        {"ratios", ratiosAt(company, int(lastFiscalYear() - *year))}});
}

} // namespace

void installStockHistoryRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stock/{symbol}/sections/financials", forCompany(historyOf));
    stockGet(backend, "/api/v1/stock/{symbol}/ratios", forCompany(ratiosOf));
}

} // namespace orvex::sample
