#include "sample_backend/stock_route_parts.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kRatioYears = 5;

// Revenue `yearsBack` fiscal years before the latest, growing at the company's rate.
double revenueBefore(const SampleCompany &company, double yearsBack)
{
    return company.revenue / std::pow(1 + company.revenueGrowth, yearsBack);
}

Object incomeRow(const SampleCompany &company, double revenue)
{
    const double netIncome = revenue * company.netMargin;
    return {{"revenue", revenue}, {"gross_profit", revenue * (company.netMargin + 0.3)},
        {"operating_income", revenue * company.netMargin * 1.3}, {"net_income", netIncome},
        {"eps", netIncome / company.sharesOutstanding}};
}

HttpResponse statementsOf(const HttpRequest &request, const SampleCompany &company)
{
    const QString period = request.query().queryItemValue(QStringLiteral("period"));
    Array rows;
    if (period == QLatin1String("annual")) {
        for (int back = 0; back < 5; ++back) {
            Object row = incomeRow(company, revenueBefore(company, back));
            row["fiscal_year"] = lastFiscalYear() - back;
            row["period"] = "FY";
            rows.push_back(std::move(row));
        }
    } else if (period == QLatin1String("quarterly")) {
        for (int back = 0; back < 8; ++back) {
            Object row = incomeRow(company, revenueBefore(company, back / 4.0) / 4);
            row["fiscal_year"] = lastFiscalYear() - back / 4;
            row["period"] = "Q" + std::to_string(4 - back % 4);
            rows.push_back(std::move(row));
        }
    } else {
        return HttpResponse::json(
            Object {{"symbol", jsonText(company.symbol)}, {"status", "unavailable"},
                {"error", "Statements come as annual or quarterly figures."}});
    }
    return section(company,
        {{"symbol", jsonText(company.symbol)}, {"period", jsonText(period)}, {"currency", "USD"},
            {"income_statement", std::move(rows)}});
}

HttpResponse financialsOf(const HttpRequest &request, const SampleCompany &company)
{
    const QString range = request.query().queryItemValue(QStringLiteral("range"));
    const QHash<QString, int> annualSpans {{QStringLiteral("5Y"), 5}, {QStringLiteral("10Y"), 10},
        {QStringLiteral("ALL"), lastFiscalYear() - 2009}};
    const bool quarterly = range == QLatin1String("8Q");
    if (!quarterly && !annualSpans.contains(range))
        return badRequest(QStringLiteral("The range must be 5Y, 10Y, ALL or 8Q."));
    const int count = quarterly ? 8 : annualSpans.value(range);
    Array periods;
    for (int back = count - 1; back >= 0; --back) {
        const double revenue
            = quarterly ? revenueBefore(company, back / 4.0) / 4 : revenueBefore(company, back);
        Object period = incomeRow(company, revenue);
        const int year = lastFiscalYear() - (quarterly ? back / 4 : back);
        period["label"] = quarterly
            ? "Q" + std::to_string(4 - back % 4) + " " + std::to_string(year)
            : "FY" + std::to_string(year);
        periods.push_back(std::move(period));
    }
    return section(company,
        {{"symbol", jsonText(company.symbol)}, {"period_type", quarterly ? "quarterly" : "annual"},
            {"periods", std::move(periods)},
            {"cagr",
                Object {
                    {"revenue", company.revenueGrowth}, {"net_income", company.revenueGrowth}}}});
}

HttpResponse ratiosOf(const HttpRequest &request, const SampleCompany &company)
{
    Array years;
    for (int back = kRatioYears - 1; back >= 0; --back)
        years.push_back(lastFiscalYear() - back);
    int year = lastFiscalYear();
    const QString asked = request.query().queryItemValue(QStringLiteral("year"));
    if (!asked.isEmpty()) {
        bool whole = false;
        year = asked.toInt(&whole);
        if (!whole || year > lastFiscalYear() || year <= lastFiscalYear() - kRatioYears)
            return notFound(QStringLiteral("No ratios are available for that year."));
    }
    const CompanyFigures figures = figuresOf(company);
    const double revenue = revenueBefore(company, lastFiscalYear() - year);
    const double equity = revenue * 0.9;
    Object ratios {{"price_to_sales_ratio", figures.marketCap / revenue},
        {"price_to_book_ratio", figures.marketCap / equity},
        {"net_profit_margin", company.netMargin}, {"gross_profit_margin", company.netMargin + 0.3},
        {"operating_profit_margin", company.netMargin * 1.3}, {"current_ratio", 1.4},
        {"debt_to_equity_ratio", 0.3 / 0.9},
        {"revenue_per_share", revenue / company.sharesOutstanding}};
    if (figures.peRatio)
        ratios["price_to_earnings_ratio"] = *figures.peRatio;
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"available_years", std::move(years)}, {"selected_year", year},
        {"reported_currency", "USD"}, {"ratios", std::move(ratios)}});
}

HttpResponse qualityOf(const SampleCompany &company)
{
    const double score
        = std::clamp(40 + company.netMargin * 150 + company.revenueGrowth * 100, 5.0, 98.0);
    const int stars = int(std::ceil(score / 20));
    Array pillars;
    for (const auto &[key, label] : {std::pair {"profitability", "Profitability"},
             std::pair {"growth", "Growth"}, std::pair {"balance_sheet", "Balance sheet"}}) {
        pillars.push_back(Object {{"key", key}, {"label", label},
            {"score", std::round(score * (0.9 + 0.2 * spread(company.symbol + key)))},
            {"weight", 100.0 / 3}});
    }
    return section(company,
        {{"company_name", jsonText(company.name)}, {"composite_score", std::round(score)},
            {"letter_grade",
                score >= 80       ? "A"
                    : score >= 60 ? "B"
                    : score >= 40 ? "C"
                                  : "D"},
            {"stars_count", stars}, {"tier", score >= 60 ? "High quality" : "Average"},
            {"tier_key", score >= 60 ? "high" : "average"}, {"pillars", std::move(pillars)},
            {"sector_benchmarking",
                Object {{"sector", jsonText(company.sector)}, {"peer_count", 8},
                    {"percentile", std::round(score)}}}});
}

Object dividendData(const SampleCompany &company)
{
    const CompanyFigures figures = figuresOf(company);
    const double yield = figures.price > 0 ? company.dividendPerShare / figures.price * 100 : 0;
    const double payout = figures.eps > 0 ? company.dividendPerShare / figures.eps : 0;
    Array annual;
    for (int back = 9; back >= 0; --back)
        annual.push_back(Object {{"year", lastFiscalYear() - back},
            {"amount", company.dividendPerShare / std::pow(1.05, back)}});
    Array history;
    const QDate today = sampleToday();
    for (int quarter = 0; quarter < 8; ++quarter) {
        const QDate paid
            = QDate(today.year(), 1 + 3 * ((today.month() - 1) / 3), 15).addMonths(-3 * quarter);
        history.push_back(Object {{"date", isoDate(paid.addDays(-21))},
            {"dividend", company.dividendPerShare / 4}, {"yield_pct", yield},
            {"frequency", "Quarterly"}, {"record_date", isoDate(paid.addDays(-14))},
            {"payment_date", isoDate(paid)}});
    }
    return {{"symbol", jsonText(company.symbol)}, {"company_name", jsonText(company.name)},
        {"grade",
            Object {{"symbol", jsonText(company.symbol)}, {"composite_score", 70},
                {"stars", "★★★★"}, {"stars_count", 4}, {"tier", "RELIABLE"},
                {"tier_key", "reliable"}}},
        {"summary",
            Object {{"annual_dividend", company.dividendPerShare}, {"yield_forward", yield},
                {"payout_ratio", payout}, {"growth_5y", 0.05}}},
        {"track_record",
            Object {{"consecutive_increase_years", 10}, {"years_paying", 15}, {"cut_count_10y", 0},
                {"annual_series", std::move(annual)}}},
        {"history", std::move(history)}, {"history_total", 8}};
}

// The first dividend payer's section is built on demand (can_ensure, then ensure).
const SampleCompany *onDemandDividends()
{
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        if (company.dividendPerShare > 0)
            return &company;
    }
    return nullptr;
}

// Sections that some companies only have after the client asked the server to build them.
struct OnDemandSections {
    QSet<QString> dividends;
};

HttpResponse dividendsOf(const OnDemandSections &built, const SampleCompany &company)
{
    const bool waiting
        = &company == onDemandDividends() && !built.dividends.contains(company.symbol);
    if (company.dividendPerShare <= 0 || waiting)
        return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
            {"status", "unavailable"}, {"can_ensure", waiting}});
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"generated_at", isoDate(sampleToday())}, {"data", dividendData(company)}});
}

} // namespace

void installStockFinancialRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stock/{symbol}/sections/statements", forCompany(statementsOf));
    stockGet(backend, "/api/v1/stock/{symbol}/sections/financials", forCompany(financialsOf));
    stockGet(backend, "/api/v1/stock/{symbol}/ratios", forCompany(ratiosOf));
    stockGet(backend, "/api/v1/stock/{symbol}/sections/quality",
        forCompany(
            [](const HttpRequest &, const SampleCompany &company) { return qualityOf(company); }));

    auto built = std::make_shared<OnDemandSections>();
    stockGet(backend, "/api/v1/stock/{symbol}/sections/dividends",
        forCompany([built](const HttpRequest &, const SampleCompany &company) {
            return dividendsOf(*built, company);
        }));
    stockPost(backend, "/api/v1/stock/{symbol}/sections/dividends/ensure",
        forCompany([built](const HttpRequest &, const SampleCompany &company) {
            if (company.dividendPerShare <= 0)
                return HttpResponse::error(409, QStringLiteral("This company pays no dividend."),
                    QStringLiteral("not_applicable"));
            built->dividends.insert(company.symbol);
            return HttpResponse::json(Object {{"status", "ready"}});
        }));
}

} // namespace orvex::sample
