#include "sample_backend/stock_route_parts.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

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

// The first company's moat is built on demand.
const SampleCompany *onDemandMoat()
{
    const auto &companies = SampleUniverse::instance().companies();
    return companies.empty() ? nullptr : &companies.front();
}

// Sections that some companies only have after the client asked the server to build them.
struct OnDemandSections {
    QSet<QString> dividends;
    QSet<QString> moats;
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

HttpResponse moatOf(const OnDemandSections &built, const SampleCompany &company)
{
    if (&company == onDemandMoat() && !built.moats.contains(company.symbol))
        return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
            {"status", "missing"}, {"can_ensure", true}, {"data", nullptr}});
    const double strength = company.netMargin * 2 + company.revenueGrowth;
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"can_ensure", false},
        {"data",
            Object {{"rating",
                        strength > 0.5        ? "wide"
                            : strength > 0.25 ? "narrow"
                                              : "none"},
                {"score", std::round(std::clamp(strength * 100, 0.0, 100.0))},
                {"sources", Array {"switching_costs", "scale"}},
                {"summary",
                    jsonText(company.name
                        + QStringLiteral(
                            " keeps customers through switching costs and scale."))}}}});
}

} // namespace

void installStockFinancialRoutes(SampleBackend &backend)
{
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
    stockGet(backend, "/api/v1/stock/{symbol}/sections/moat",
        forCompany([built](const HttpRequest &, const SampleCompany &company) {
            return moatOf(*built, company);
        }));
    stockPost(backend, "/api/v1/stock/{symbol}/sections/moat/ensure",
        forCompany([built](const HttpRequest &, const SampleCompany &company) {
            built->moats.insert(company.symbol);
            return HttpResponse::json(Object {{"status", "ready"}});
        }));
}

} // namespace orvex::sample
