#include "sample_backend/stock_routes.h"

#include "sample_backend/sample_market_data.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;
using Object = boost::json::object;
using Array = boost::json::array;

constexpr int kRatioYears = 5;
constexpr int kIndicatorLookbackDays = 420;

const SampleCompany *companyOf(const HttpRequest &request)
{
    return SampleUniverse::instance().company(request.params.value(QStringLiteral("symbol")));
}

// A handler for routes about one company of the universe; 404 for any other symbol.
SampleBackend::Handler forCompany(
    std::function<HttpResponse(const HttpRequest &, const SampleCompany &)> answer)
{
    return [answer = std::move(answer)](const HttpRequest &request) {
        const SampleCompany *company = companyOf(request);
        return company ? answer(request, *company) : unknownSymbol();
    };
}

HttpResponse section(const SampleCompany &company, Object data)
{
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"source_timestamp", isoDate(sampleToday())}, {"data", std::move(data)}});
}

int lastFiscalYear()
{
    return sampleToday().year() - 1;
}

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

HttpResponse overviewOf(const SampleCompany &company)
{
    const CompanyFigures figures = figuresOf(company);
    Object keyFinancials {{"revenue", company.revenue}, {"eps", figures.eps},
        {"total_assets", company.revenue * 1.4}, {"total_debt", company.revenue * 0.3},
        {"cash_and_equivalents", company.revenue * 0.15}, {"currency", "USD"}};
    if (figures.peRatio)
        keyFinancials["pe_ratio"] = *figures.peRatio;
    return section(company,
        {{"symbol", jsonText(company.symbol)}, {"name", jsonText(company.name)},
            {"exchange", jsonText(company.exchange)}, {"sector", jsonText(company.sector)},
            {"industry", jsonText(company.industry)}, {"ceo", jsonText(company.ceo)},
            {"description", jsonText(company.description)}, {"founded", company.founded},
            {"employees", company.employees}, {"price", figures.price},
            {"market_cap", figures.marketCap}, {"shares_outstanding", company.sharesOutstanding},
            {"beta", company.beta}, {"key_financials", std::move(keyFinancials)},
            {"growth_metrics",
                Object {{"revenue_growth", company.revenueGrowth},
                    {"eps_growth", company.revenueGrowth}, {"roe", company.netMargin * 1.6},
                    {"debt_to_equity", 0.3 / 0.9}}}});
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

// The AI check cannot review the last company of the universe.
const SampleCompany *failingAiCheck()
{
    const auto &companies = SampleUniverse::instance().companies();
    return companies.empty() ? nullptr : &companies.back();
}

struct Driver {
    const char *key;
    const char *label;
    double min;
    double max;
    double step;
    const char *unit;
};

const Driver drivers[] = {{"revenue_growth", "Revenue growth", -0.1, 0.4, 0.005, "%"},
    {"operating_margin", "Operating margin", 0.0, 0.6, 0.005, "%"},
    {"discount_rate", "Discount rate", 0.05, 0.15, 0.0025, "%"},
    {"terminal_growth", "Terminal growth", 0.0, 0.04, 0.0025, "%"},
    {"exit_multiple", "Exit multiple", 4.0, 40.0, 0.5, "x"}};

QHash<QString, double> defaultDrivers(const SampleCompany &company)
{
    return {{QStringLiteral("revenue_growth"), std::clamp(company.revenueGrowth, -0.1, 0.4)},
        {QStringLiteral("operating_margin"), std::clamp(company.netMargin * 1.3, 0.0, 0.6)},
        {QStringLiteral("discount_rate"), 0.09}, {QStringLiteral("terminal_growth"), 0.025},
        {QStringLiteral("exit_multiple"), 15.0}};
}

// Fair value per share: five years of growth at the driver rate, then an exit multiple of
// after-tax operating profit, discounted back.
double fairValue(const SampleCompany &company, const QHash<QString, double> &values, double tilt)
{
    const double growth = values.value(QStringLiteral("revenue_growth")) + tilt;
    const double margin = values.value(QStringLiteral("operating_margin"));
    const double rate = values.value(QStringLiteral("discount_rate"));
    double revenue = company.revenue;
    double present = 0;
    for (int year = 1; year <= 5; ++year) {
        revenue *= 1 + growth;
        present += revenue * margin * 0.79 * 0.6 / std::pow(1 + rate, year);
    }
    const double terminalProfit
        = revenue * margin * 0.79 * (1 + values.value(QStringLiteral("terminal_growth")));
    present
        += terminalProfit * values.value(QStringLiteral("exit_multiple")) / std::pow(1 + rate, 5);
    return present / company.sharesOutstanding;
}

HttpResponse valuationOf(const HttpRequest &request, const SampleCompany &company)
{
    QHash<QString, double> values = defaultDrivers(company);
    Object applied;
    for (const auto &[key, text] : request.query().queryItems(QUrl::FullyDecoded)) {
        if (!values.contains(key))
            continue;
        bool numeric = false;
        const double value = text.toDouble(&numeric);
        if (!numeric || !std::isfinite(value))
            return badRequest(QStringLiteral("Driver overrides must be numbers."));
        values[key] = value;
        applied[jsonText(key)] = value;
    }
    Array controls;
    for (const Driver &driver : drivers) {
        const double initial = defaultDrivers(company).value(QLatin1String(driver.key));
        controls.push_back(Object {{"key", driver.key}, {"label", driver.label},
            {"min_val", driver.min}, {"max_val", driver.max}, {"step", driver.step},
            {"default_val", initial}, {"unit", driver.unit}});
    }
    const double price = figuresOf(company).price;
    const double base = fairValue(company, values, 0);
    const double margin = base > 0 ? (base - price) / base : 0;
    const char *signal = margin > 0.15 ? "undervalued" : margin < -0.15 ? "overvalued" : "fair";
    Array schedule;
    double revenue = company.revenue;
    for (int year = 1; year <= 5; ++year) {
        revenue *= 1 + values.value(QStringLiteral("revenue_growth"));
        const double nopat = revenue * values.value(QStringLiteral("operating_margin")) * 0.79;
        const double capital = revenue * 0.8;
        schedule.push_back(Object {{"year", lastFiscalYear() + year}, {"nopat", nopat},
            {"reinvestment", nopat * 0.4}, {"closing_invested_capital", capital},
            {"roic", nopat / capital},
            {"eva", nopat - capital * values.value(QStringLiteral("discount_rate"))}});
    }
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"as_of", isoDate(sampleToday())}, {"applied_overrides", std::move(applied)},
        {"v3",
            Object {{"regime", Object {{"regime", "operating"}}},
                {"range",
                    Object {{"bear", fairValue(company, values, -0.03)}, {"base", base},
                        {"bull", fairValue(company, values, 0.03)}, {"current_price", price},
                        {"margin_of_safety", margin},
                        {"signal_label",
                            margin > 0.15        ? "Undervalued"
                                : margin < -0.15 ? "Overvalued"
                                                 : "Fairly valued"},
                        {"signal", signal}}},
                {"drivers",
                    Object {{"kind", "operating"}, {"schedule", std::move(schedule)},
                        {"discount_rate",
                            Object {{"rate", values.value(QStringLiteral("discount_rate"))}}}}},
                {"controls", std::move(controls)}}}});
}

// AI check jobs: the first poll finds a job pending, the next one done.
struct AiCheckJobs {
    struct Job {
        QString symbol;
        int polls = 0;
    };
    QHash<QString, Job> jobs;
    int next = 1;
};

HttpResponse aiCheckPoll(AiCheckJobs &state, const HttpRequest &request)
{
    const auto job = state.jobs.find(request.params.value(QStringLiteral("job")));
    if (job == state.jobs.end()
        || job->symbol.compare(request.params.value(QStringLiteral("symbol")), Qt::CaseInsensitive)
            != 0)
        return notFound(QStringLiteral("That AI Check was not found."));
    if (job->polls++ == 0)
        return HttpResponse::json(Object {{"status", "pending"}});
    const SampleCompany &company = *SampleUniverse::instance().company(job->symbol);
    if (&company == failingAiCheck())
        return HttpResponse::json(Object {
            {"status", "failed"}, {"error", "AI Check could not review this company's filings."}});
    const QHash<QString, double> values = defaultDrivers(company);
    const double suggestedGrowth = values.value(QStringLiteral("revenue_growth")) - 0.01;
    QHash<QString, double> adjusted = values;
    adjusted[QStringLiteral("revenue_growth")] = suggestedGrowth;
    const double price = figuresOf(company).price;
    const auto scenario = [price](double fair) {
        return Object {{"display_fair_value", fair},
            {"margin_of_safety", fair > 0 ? (fair - price) / fair : 0}};
    };
    return HttpResponse::json(Object {{"status", "completed"},
        {"result",
            Object {{"verdict", "adjust"},
                {"headline", "Growth looks a little generous against recent filings."},
                {"audit_notes", Array {"Revenue growth eased over the last four quarters."}},
                {"suggested_overrides", Object {{"revenue_growth", suggestedGrowth}}},
                {"override_deltas", Object {{"revenue_growth", -0.01}}},
                {"clamped_overrides", Array {}},
                {"baseline", scenario(fairValue(company, values, 0))},
                {"ai_adjusted_valuation", scenario(fairValue(company, adjusted, 0))},
                {"adjustment_note", "One point less revenue growth."}}}});
}

HttpResponse consensusOf(const SampleCompany &company)
{
    const double price = figuresOf(company).price;
    const double tilt = spread(company.symbol + QStringLiteral("consensus"));
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
        {"analyst",
            Object {{"strong_buy", int(4 + 6 * tilt)}, {"buy", 8}, {"hold", int(10 - 6 * tilt)},
                {"sell", 2}, {"strong_sell", 1}, {"consensus", tilt > 0.5 ? "Buy" : "Hold"},
                {"updated_at", isoDate(sampleToday())}}},
        {"price_target",
            Object {{"target_high", price * 1.35}, {"target_low", price * 0.8},
                {"target_consensus", price * (1 + 0.15 * tilt)},
                {"target_median", price * (1 + 0.12 * tilt)},
                {"updated_at", isoDate(sampleToday())}}}});
}

HttpResponse priceTargetNewsOf(const HttpRequest &request, const SampleCompany &company)
{
    bool whole = false;
    const int limit = request.query().queryItemValue(QStringLiteral("limit")).toInt(&whole);
    if (!whole || limit < 1 || limit > 100)
        return badRequest(QStringLiteral("The limit must be a number from 1 to 100."));
    const char *firms[] = {"Halden Securities", "Norrow Capital", "Brightwater Research",
        "Keswick & Lyle", "Ostrava Partners", "Pellam Bank"};
    const double price = figuresOf(company).price;
    Array changes;
    for (int i = 0; i < int(std::size(firms)) && i < limit; ++i) {
        const double target
            = price * (0.9 + 0.4 * spread(company.symbol + QString::fromLatin1(firms[i])));
        changes.push_back(Object {{"published_date", isoDate(sampleToday().addDays(-9 * i))},
            {"analyst_company", firms[i]}, {"analyst_name", nullptr},
            {"price_target", std::round(target)}, {"price_when_posted", price},
            {"news_title",
                std::string(firms[i]) + " sets a $" + std::to_string(int(std::round(target)))
                    + " target on " + jsonText(company.name)},
            {"news_publisher", "Orvex Wire"}});
    }
    return HttpResponse::json(changes);
}

std::vector<const SampleCompany *> peersOf(const SampleCompany &company)
{
    std::vector<const SampleCompany *> peers;
    for (const SampleCompany &other : SampleUniverse::instance().companies()) {
        if (&other != &company && other.sector == company.sector)
            peers.push_back(&other);
    }
    return peers;
}

HttpResponse peersSectionOf(const SampleCompany &company)
{
    Array peers;
    for (const SampleCompany *peer : peersOf(company)) {
        const CompanyFigures figures = figuresOf(*peer);
        Object row = quoteJson(peer->symbol).value_or(Object {});
        row["company_name"] = jsonText(peer->name);
        row["price_cagr"] = peer->revenueGrowth;
        if (figures.peRatio)
            row["pe_ratio"] = *figures.peRatio;
        peers.push_back(std::move(row));
    }
    const bool none = peers.empty();
    return section(company, {{"confirmed_empty", none}, {"peers", std::move(peers)}});
}

HttpResponse peerQuotesOf(const SampleCompany &company)
{
    Object quotes;
    for (const SampleCompany *peer : peersOf(company)) {
        const Object quote = quoteJson(peer->symbol).value_or(Object {});
        Object row;
        for (const char *key : {"price", "change", "change_percent", "market_cap"}) {
            if (const auto *value = quote.if_contains(key))
                row[key] = *value;
        }
        quotes[jsonText(peer->symbol)] = std::move(row);
    }
    const int weekday = sampleToday().dayOfWeek();
    return HttpResponse::json(
        Object {{"market_open", weekday <= 5}, {"quotes", std::move(quotes)}});
}

struct Executive {
    QString name;
    QString title;
    double pay = 0;
    int yearBorn = 0;
};

QString slugOf(const QString &name)
{
    return name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

std::vector<Executive> executivesOf(const SampleCompany &company)
{
    const QString officers[] = {QStringLiteral("Imogen Sallow"), QStringLiteral("Dario Feld"),
        QStringLiteral("Ruth Ambery"), QStringLiteral("Kenji Ostrow")};
    const int pick = int(spread(company.symbol) * std::size(officers));
    const double scale = company.revenue / 1e10;
    return {{company.ceo, QStringLiteral("Chief Executive Officer"), 4e6 * (1 + scale), 1966},
        {officers[pick], QStringLiteral("Chief Financial Officer"), 2.1e6 * (1 + scale), 1974},
        {officers[(pick + 1) % std::size(officers)], QStringLiteral("Chief Operating Officer"),
            1.8e6 * (1 + scale), 1979}};
}

Object executiveJson(const Executive &executive)
{
    return {{"name", jsonText(executive.name)}, {"title", jsonText(executive.title)},
        {"slug", jsonText(slugOf(executive.name))}, {"pay", std::round(executive.pay)},
        {"currency_pay", "USD"}, {"year_born", executive.yearBorn}, {"has_bio", true}};
}

HttpResponse executiveBioOf(const HttpRequest &request, const SampleCompany &company)
{
    const QString slug = request.params.value(QStringLiteral("slug"));
    for (const Executive &executive : executivesOf(company)) {
        if (slugOf(executive.name) != slug)
            continue;
        Object data = executiveJson(executive);
        data["bio_summary"] = jsonText(executive.name + QStringLiteral(" is ") + company.name
            + QStringLiteral("'s ") + executive.title + u'.');
        data["bio_markdown"] = jsonText(QStringLiteral("## %1\n\n%1 joined %2 as %3.")
                                            .arg(executive.name, company.name, executive.title));
        return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
            {"slug", jsonText(slug)}, {"status", "available"}, {"data", std::move(data)}});
    }
    return notFound(QStringLiteral("No executive of that name."));
}

// A known symbol of any kind (company, fund, index, commodity).
SampleBackend::Handler forInstrument(
    std::function<HttpResponse(const HttpRequest &, const QString &symbol)> answer)
{
    return [answer = std::move(answer)](const HttpRequest &request) {
        const QString symbol = request.params.value(QStringLiteral("symbol"));
        if (!SampleUniverse::instance().knows(symbol))
            return unknownSymbol();
        return answer(request, symbol);
    };
}

std::optional<std::pair<QDate, QDate>> dateRange(const HttpRequest &request)
{
    const std::optional<QDate> from = dateItem(request, QStringLiteral("startDate"));
    const std::optional<QDate> to = dateItem(request, QStringLiteral("endDate"));
    if (!from || !to || *from > *to)
        return std::nullopt;
    return std::pair {*from, *to};
}

HttpResponse invalidRange()
{
    return badRequest(QStringLiteral("Give startDate and endDate as YYYY-MM-DD, the start first."));
}

HttpResponse chartOf(const HttpRequest &request, const QString &symbol)
{
    const auto range = dateRange(request);
    if (!range)
        return invalidRange();
    Array labels, prices, volumes;
    for (const DailyBar &bar :
        SampleUniverse::instance().dailyBars(symbol, range->first, range->second)) {
        labels.push_back(boost::json::string(isoDate(bar.date)));
        prices.push_back(bar.close);
        volumes.push_back(bar.volume);
    }
    return HttpResponse::json(Object {{"symbol", jsonText(symbol)}, {"labels", std::move(labels)},
        {"prices", std::move(prices)}, {"volumes", std::move(volumes)}});
}

HttpResponse intradayOf(const HttpRequest &request, const QString &symbol)
{
    const QString range = request.query().queryItemValue(QStringLiteral("range"));
    const QHash<QString, int> days {{QStringLiteral("1D"), 1}, {QStringLiteral("5D"), 5}};
    if (!days.contains(range))
        return badRequest(QStringLiteral("The range must be 1D or 5D."));
    const QDate today = sampleToday();
    std::vector<DailyBar> bars
        = SampleUniverse::instance().dailyBars(symbol, today.addDays(-14), today);
    const std::size_t keep = std::min<std::size_t>(bars.size(), days.value(range));
    Array points;
    constexpr int steps = 13; // half hours from 9:30 to 15:30
    for (std::size_t b = bars.size() - keep; b < bars.size(); ++b) {
        const DailyBar &bar = bars[b];
        for (int step = 0; step < steps; ++step) {
            const double along = double(step) / (steps - 1);
            const double wobble = std::sin(step * 1.7 + b) * 0.5 + 0.5;
            const double price = step == steps - 1 ? bar.close
                                                   : bar.open + (bar.close - bar.open) * along
                    + (bar.high - bar.low) * (wobble - 0.5) * 0.5;
            const QTime time = QTime(9, 30).addSecs(1800 * step);
            points.push_back(Object {
                {"time",
                    isoDate(bar.date) + " " + time.toString(QStringLiteral("HH:mm")).toStdString()},
                {"price", std::clamp(price, bar.low, bar.high)},
                {"volume", std::round(bar.volume / steps)}});
        }
    }
    return HttpResponse::json(Object {
        {"symbol", jsonText(symbol)}, {"range", jsonText(range)}, {"points", std::move(points)}});
}

// Moving averages over closes: simple, exponential and linearly weighted.
Array averageSeries(const std::vector<DailyBar> &bars, std::size_t period, QDate from, char kind)
{
    Array points;
    double ema = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double alpha = 2.0 / (period + 1);
        ema = i == 0 ? bars[i].close : alpha * bars[i].close + (1 - alpha) * ema;
        if (i + 1 < period || bars[i].date < from)
            continue;
        double value = ema;
        if (kind != 'e') {
            double sum = 0, weights = 0;
            for (std::size_t k = 0; k < period; ++k) {
                const double weight = kind == 'w' ? double(period - k) : 1.0;
                sum += bars[i - k].close * weight;
                weights += weight;
            }
            value = sum / weights;
        }
        points.push_back(Object {{"date", isoDate(bars[i].date)}, {"value", value}});
    }
    return points;
}

HttpResponse indicatorsOf(const HttpRequest &request, const QString &symbol)
{
    const auto range = dateRange(request);
    if (!range)
        return invalidRange();
    const std::vector<DailyBar> bars = SampleUniverse::instance().dailyBars(
        symbol, range->first.addDays(-kIndicatorLookbackDays), range->second);
    const auto family = [&](std::initializer_list<int> periods, char kind) {
        Object series;
        for (int period : periods)
            series[std::to_string(period)] = averageSeries(bars, period, range->first, kind);
        return series;
    };
    Array bands;
    constexpr std::size_t bandPeriod = 20;
    for (std::size_t i = bandPeriod - 1; i < bars.size(); ++i) {
        if (bars[i].date < range->first)
            continue;
        double sum = 0, squares = 0;
        for (std::size_t k = 0; k < bandPeriod; ++k) {
            sum += bars[i - k].close;
            squares += bars[i - k].close * bars[i - k].close;
        }
        const double mean = sum / bandPeriod;
        const double deviation = std::sqrt(std::max(0.0, squares / bandPeriod - mean * mean));
        bands.push_back(Object {{"date", isoDate(bars[i].date)}, {"lower", mean - 2 * deviation},
            {"middle", mean}, {"upper", mean + 2 * deviation}});
    }
    return HttpResponse::json(Object {{"symbol", jsonText(symbol)},
        {"indicators",
            Object {{"sma", family({20, 50, 200}, 's')}, {"ema", family({12, 26}, 'e')},
                {"wma", family({20, 50, 200}, 'w')},
                {"bollinger", Object {{"20:2", std::move(bands)}}}}}});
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

void installStockRoutes(SampleBackend &backend)
{
    const auto get = [&backend](const char *pattern, SampleBackend::Handler handler) {
        sessionRoute(backend, Method::Get, QString::fromLatin1(pattern), std::move(handler));
    };
    const auto post = [&backend](const char *pattern, SampleBackend::Handler handler) {
        sessionRoute(backend, Method::Post, QString::fromLatin1(pattern), std::move(handler));
    };
    const auto plain = [](HttpResponse (*answer)(const SampleCompany &)) {
        return forCompany([answer](const HttpRequest &, const SampleCompany &company) {
            return answer(company);
        });
    };

    get("/api/v1/stocks/{symbol}/quote",
        forInstrument([](const HttpRequest &, const QString &symbol) {
            return HttpResponse::json(*quoteJson(symbol));
        }));
    get("/api/v1/stocks/{symbol}/chart", forInstrument(chartOf));
    get("/api/v1/stocks/{symbol}/chart/intraday", forInstrument(intradayOf));
    get("/api/v1/stocks/{symbol}/indicators", forInstrument(indicatorsOf));

    get("/api/v1/stock/{symbol}/sections/overview", plain(overviewOf));
    get("/api/v1/stock/{symbol}/sections/statements", forCompany(statementsOf));
    get("/api/v1/stock/{symbol}/sections/financials", forCompany(financialsOf));
    get("/api/v1/stock/{symbol}/ratios", forCompany(ratiosOf));
    get("/api/v1/stock/{symbol}/sections/quality", plain(qualityOf));
    get("/api/v1/stock/{symbol}/valuation", forCompany(valuationOf));
    get("/api/v1/stock/{symbol}/consensus", plain(consensusOf));
    get("/api/v1/stock/{symbol}/price-target-news", forCompany(priceTargetNewsOf));
    get("/api/v1/stock/{symbol}/sections/peers", plain(peersSectionOf));
    get("/api/v1/stock/{symbol}/peers/quotes", plain(peerQuotesOf));
    get("/api/v1/stock/{symbol}/sections/executives",
        forCompany([](const HttpRequest &, const SampleCompany &company) {
            Array executives;
            for (const Executive &executive : executivesOf(company))
                executives.push_back(executiveJson(executive));
            return section(company, {{"executives", std::move(executives)}});
        }));
    get("/api/v1/stock/{symbol}/executive/{slug}", forCompany(executiveBioOf));
    post("/api/v1/stock/{symbol}/executives/kickoff",
        forCompany([](const HttpRequest &, const SampleCompany &company) {
            return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
                {"status", "started"}, {"queued", int(executivesOf(company).size())}});
        }));

    auto built = std::make_shared<OnDemandSections>();
    get("/api/v1/stock/{symbol}/sections/dividends",
        forCompany([built](const HttpRequest &, const SampleCompany &company) {
            return dividendsOf(*built, company);
        }));
    post("/api/v1/stock/{symbol}/sections/dividends/ensure",
        forCompany([built](const HttpRequest &, const SampleCompany &company) {
            if (company.dividendPerShare <= 0)
                return HttpResponse::error(409, QStringLiteral("This company pays no dividend."),
                    QStringLiteral("not_applicable"));
            built->dividends.insert(company.symbol);
            return HttpResponse::json(Object {{"status", "ready"}});
        }));
    get("/api/v1/stock/{symbol}/sections/moat",
        forCompany([built](const HttpRequest &, const SampleCompany &company) {
            return moatOf(*built, company);
        }));
    post("/api/v1/stock/{symbol}/sections/moat/ensure",
        forCompany([built](const HttpRequest &, const SampleCompany &company) {
            built->moats.insert(company.symbol);
            return HttpResponse::json(Object {{"status", "ready"}});
        }));

    auto jobs = std::make_shared<AiCheckJobs>();
    post("/api/v1/stock/{symbol}/orvexval/ai-check",
        forCompany([jobs](const HttpRequest &, const SampleCompany &company) {
            const QString id = QStringLiteral("aic-%1").arg(jobs->next++);
            jobs->jobs.insert(id, {company.symbol, 0});
            return HttpResponse::json(Object {{"job_id", jsonText(id)}, {"status", "pending"}});
        }));
    get("/api/v1/stock/{symbol}/orvexval/ai-check/{job}",
        [jobs](const HttpRequest &request) { return aiCheckPoll(*jobs, request); });
}

} // namespace orvex::sample
