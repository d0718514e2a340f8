/*
 * Values a company from a handful of drivers and runs a scripted AI check on that value. A
 * valuation request starts from the company's default drivers, lays the query's overrides over
 * them and derives fair value, scenarios, implied growth and a yearly schedule. The check is
 * started by a POST that stores a job; later GETs move it forward by counting polls. Both handlers
 * share that job table, the only state kept here. The overview's scores use the same formula with
 * the defaults, so they agree with a valuation without overrides.
 */
#include "sample_backend/market_routes.h"
#include "sample_backend/stock_route_parts.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

// The AI check cannot review the last company of the universe.
const SampleCompany *failingAiCheck()
{
    // The result points into the universe's own list and is compared by address, so companies must
    // be passed around by reference to that list; a copy would never match.
    const auto &companies = SampleUniverse::instance().companies();
    return companies.empty() ? nullptr : &companies.back();
}

// The model cannot value the second-to-last company.
const SampleCompany *unvalued()
{
    const auto &companies = SampleUniverse::instance().companies();
    // The size test comes first because the subtraction is unsigned and would wrap for a list of
    // fewer than two.
    return companies.size() < 2 ? nullptr : &companies[companies.size() - 2];
}

// One slider of the valuation page. Bounds and step are in the model's own units, fractions for
// percentages; the unit text also decides the scale in percentScale.
struct Driver {
    const char *key;
    const char *label;
    double min;
    double max;
    double step;
    const char *unit;
};

// The keys must match those of defaultDrivers, or a control's default reads as 0. Revenue growth's
// -0.1 to 0.4 in steps of 0.005 goes out as -10 to 40 in steps of 0.5.
const Driver drivers[] = {{"revenue_growth", "Revenue growth", -0.1, 0.4, 0.005, "%"},
    {"operating_margin", "Operating margin", 0.0, 0.6, 0.005, "%"},
    {"discount_rate", "Discount rate", 0.05, 0.15, 0.0025, "%"},
    {"terminal_growth", "Terminal growth", 0.0, 0.04, 0.0025, "%"},
    {"exit_multiple", "Exit multiple", 4.0, 40.0, 0.5, "x"}};

// The model works in fractions; sliders of percentage drivers show and send percent.
double percentScale(const QString &key)
{
    // Gives 100 for a "%" driver and 1 for the multiple or an unknown key. Multiply by it on the
    // way out, divide on the way in.
    for (const Driver &driver : drivers) {
        if (key == QLatin1String(driver.key))
            return std::string_view(driver.unit) == "%" ? 100 : 1;
    }
    return 1;
}

QHash<QString, double> defaultDrivers(const SampleCompany &company)
{
    return {{QStringLiteral("revenue_growth"), std::clamp(company.revenueGrowth, -0.1, 0.4)},
        {QStringLiteral("operating_margin"), std::clamp(company.netMargin * 1.3, 0.0, 0.6)},
        {QStringLiteral("discount_rate"), 0.09}, {QStringLiteral("terminal_growth"), 0.025},
        {QStringLiteral("exit_multiple"), 15.0}};
}

double lastYearRevenue(const SampleCompany &company, QDate day)
{
    // Quarter 0 asks for the full year.
    return financialsOf(company, {lastFiscalYear(day), 0}).income.revenue;
}

// Fair value per share: five years of growth from the last fiscal year at the driver rate,
// then an exit multiple of after-tax operating profit, discounted back.
double fairValue(
    const SampleCompany &company, QDate day, const QHash<QString, double> &values, double tilt)
{
    // The tilt shifts growth alone, so scenarios and the search for implied growth need no changed
    // copy of the drivers.
    const double growth = values.value(QStringLiteral("revenue_growth")) + tilt;
    const double margin = values.value(QStringLiteral("operating_margin"));
    const double rate = values.value(QStringLiteral("discount_rate"));
    double revenue = lastYearRevenue(company, day);
    double present = 0;
    for (int year = 1; year <= 5; ++year) {
        revenue *= 1 + growth;
        // Of the after-tax profit 60% counts as cash; the other 40% is the reinvestment shown in
        // the schedule. Revenue 100, growth 0.10, margin 0.20 and rate 0.10 give 110 * 0.2 * 0.79
        // * 0.6 = 10.43 in year one, 9.48 once discounted, and 47.4 over five years.
        present += revenue * margin * 0.79 * 0.6 / std::pow(1 + rate, year);
    }
    // Terminal growth lifts the fifth year's profit by one more year and is not used otherwise.
    // Going on from the example above, 0.025 and a multiple of 15 add 16.195 * 15 = 242.9 in
    // present value, 290.3 in total; with 10 shares that is 29.03 each.
    const double terminalProfit
        = revenue * margin * 0.79 * (1 + values.value(QStringLiteral("terminal_growth")));
    present
        += terminalProfit * values.value(QStringLiteral("exit_multiple")) / std::pow(1 + rate, 5);
    return present / company.sharesOutstanding;
}

const char *signalOf(double marginOfSafety)
{
    // Both limits are exclusive: a margin of exactly 0.15 is still "fair". The signal_label in
    // valuationOf repeats these limits and must change with them.
    return marginOfSafety > 0.15 ? "undervalued" : marginOfSafety < -0.15 ? "overvalued" : "fair";
}

HttpResponse valuationOf(const HttpRequest &request, const SampleCompany &company, QDate day)
{
    // Tested before the overrides are read, so this company gets the same answer whatever the
    // query holds.
    if (&company == unvalued())
        return HttpResponse::json(
            Object {{"symbol", jsonText(company.symbol)}, {"status", "unavailable"},
                {"error", "Reported operating profit is too volatile to value with confidence."}});
    QHash<QString, double> values = defaultDrivers(company);
    Object applied;
    for (const auto &[key, text] : request.query().queryItems(QUrl::FullyDecoded)) {
        if (!values.contains(key))
            continue;
        bool numeric = false;
        const double value = text.toDouble(&numeric);
        if (!numeric || !std::isfinite(value))
            return badRequest(QStringLiteral("Driver overrides must be numbers."));
        // The model gets the scaled value, the answer echoes the sent one: revenue_growth=12 is
        // stored as 0.12 and reported as 12, while exit_multiple=18 stays 18. If a key is
        // repeated, the last one counts.
        values[key] = value / percentScale(key);
        applied[jsonText(key)] = value;
    }
    Array controls;
    for (const Driver &driver : drivers) {
        const double scale = percentScale(QLatin1String(driver.key));
        // Taken from fresh defaults and not from the overridden values, so a slider keeps its
        // reset point while the user moves it.
        const double initial = defaultDrivers(company).value(QLatin1String(driver.key)) * scale;
        controls.push_back(Object {{"key", driver.key}, {"label", driver.label},
            {"min_val", driver.min * scale}, {"max_val", driver.max * scale},
            {"step", driver.step * scale}, {"default_val", initial}, {"unit", driver.unit}});
    }
    const double price = figuresOf(company, day).price;
    const double base = fairValue(company, day, values, 0);
    // Measured against fair value, not price: a value of 120 and a price of 90 give 30 / 120 =
    // 0.25, "undervalued". A value of zero or less gives 0 and so reads as fair.
    const double margin = base > 0 ? (base - price) / base : 0;
    const char *signal = signalOf(margin);
    // Growth at which the model's value would meet the price, found by bisection.
    double low = -0.5;
    double high = 1.0;
    // Forty halvings shrink the 1.5 wide bracket to about 1.4e-12. The search relies on value
    // rising with growth, as it does for a positive margin. A price out of reach leaves the result
    // at the nearer end, close to -0.5 or 1.0.
    for (int step = 0; step < 40; ++step) {
        // The conditional below picks the variable itself and stores the middle in it. The first
        // middle is 0.25: if the value there is under the price, low moves up to it, otherwise
        // high moves down. Subtracting the driver's growth makes the tilted growth equal the
        // middle.
        const double middle = (low + high) / 2;
        (fairValue(company, day, values, middle - values.value(QStringLiteral("revenue_growth")))
                    < price
                ? low
                : high)
            = middle;
    }
    const double impliedGrowth = (low + high) / 2;
    double firstRoic = 0;
    Array schedule;
    double revenue = lastYearRevenue(company, day);
    for (int year = 1; year <= 5; ++year) {
        revenue *= 1 + values.value(QStringLiteral("revenue_growth"));
        const double nopat = revenue * values.value(QStringLiteral("operating_margin")) * 0.79;
        // Capital is a fixed share of revenue, so the return on it is the same each year: margin
        // 0.20 gives 0.158 / 0.8 = 0.1975. On revenue of 110 and a rate of 0.09, profit 17.38 less
        // 88 * 0.09 = 7.92 leaves an eva of 9.46.
        const double capital = revenue * 0.8;
        if (year == 1)
            firstRoic = nopat / capital;
        schedule.push_back(Object {{"year", lastFiscalYear(day) + year}, {"nopat", nopat},
            {"reinvestment", nopat * 0.4}, {"closing_invested_capital", capital},
            {"roic", nopat / capital},
            {"eva", nopat - capital * values.value(QStringLiteral("discount_rate"))}});
    }
    // Bear and bull move growth by three points and keep the other drivers, overrides included.
    // Value is proportional to margin, so the implied margin scales by price over value: 0.20 with
    // a value of 50 and a price of 60 gives 0.24. Growth of 0.12 implied against 0.10 assumed is a
    // gap of 200 basis points. Figures under market_expectations stay fractions, while the
    // controls are in percent.
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"as_of", isoDate(day)}, {"applied_overrides", std::move(applied)},
        {"v3",
            Object {{"regime", Object {{"regime", "operating"}}},
                {"range",
                    Object {{"bear", fairValue(company, day, values, -0.03)}, {"base", base},
                        {"bull", fairValue(company, day, values, 0.03)}, {"current_price", price},
                        {"margin_of_safety", margin},
                        {"signal_label",
                            margin > 0.15        ? "Undervalued"
                                : margin < -0.15 ? "Overvalued"
                                                 : "Fairly valued"},
                        {"signal", signal}}},
                {"market_expectations",
                    Object {{"base_growth", values.value(QStringLiteral("revenue_growth"))},
                        {"base_profitability", values.value(QStringLiteral("operating_margin"))},
                        {"market_implied_growth", impliedGrowth},
                        {"market_implied_margin",
                            values.value(QStringLiteral("operating_margin"))
                                * (base > 0 ? price / base : 1)},
                        {"expectations_gap",
                            impliedGrowth - values.value(QStringLiteral("revenue_growth"))},
                        {"expectations_gap_bps",
                            (impliedGrowth - values.value(QStringLiteral("revenue_growth")))
                                * 10000},
                        {"summary",
                            "The price asks for growth and margins close to the recent record."}}},
                {"drivers",
                    Object {{"kind", "operating"}, {"schedule", std::move(schedule)},
                        {"roic_wacc_spread",
                            firstRoic - values.value(QStringLiteral("discount_rate"))},
                        {"moat_duration_years", 8.0},
                        {"identity",
                            Object {{"enterprise_value_dcf", base * company.sharesOutstanding},
                                {"enterprise_value_eva", base * company.sharesOutstanding}}},
                        {"discount_rate",
                            Object {{"rate", values.value(QStringLiteral("discount_rate"))}}}}},
                {"warnings",
                    Array {"Figures are from the last annual report; quarterly changes are not in "
                           "the schedule."}},
                {"controls", std::move(controls)}}}});
}

// AI check jobs: queued at the first poll, running at the second, then done or failed.
struct AiCheckJobs {
    struct Job {
        QString symbol;
        int polls = 0;
    };
    // Keyed by job id. Entries stay after the outcome is known, so a finished job can be polled
    // again and is then worked out anew.
    QHash<QString, Job> jobs;
    int next = 1;
};

HttpResponse aiCheckPoll(AiCheckJobs &state, const HttpRequest &request, QDate day)
{
    // The job must also belong to the symbol in the path, in any letter case; a mismatch gets the
    // same answer as an unknown id.
    const auto job = state.jobs.find(request.params.value(QStringLiteral("job")));
    if (job == state.jobs.end()
        || job->symbol.compare(request.params.value(QStringLiteral("symbol")), Qt::CaseInsensitive)
            != 0)
        return notFound(QStringLiteral("That AI Check was not found."));
    // Takes the count before this poll, so the first poll sees 0, the second 1, and the third
    // reaches the outcome.
    const int polls = job->polls++;
    if (polls == 0)
        return HttpResponse::json(Object {{"status", "queued"}});
    if (polls == 1)
        return HttpResponse::json(Object {{"status", "running"}});
    // Can be dereferenced because a job is only stored for a company that forCompany has found in
    // the universe.
    const SampleCompany &company = *SampleUniverse::instance().company(job->symbol);
    if (&company == failingAiCheck())
        return HttpResponse::json(Object {
            {"status", "failed"}, {"error", "AI Check could not review this company's filings."}});
    const QHash<QString, double> values = defaultDrivers(company);
    // One point below the default: 0.12 becomes 0.11 and is sent as 11. The delta of -1.0 and the
    // adjustment note in the answer state the same step and must change with it.
    const double suggestedGrowth = values.value(QStringLiteral("revenue_growth")) - 0.01;
    QHash<QString, double> adjusted = values;
    adjusted[QStringLiteral("revenue_growth")] = suggestedGrowth;
    const double price = figuresOf(company, day).price;
    // Uses the margin formula of valuationOf, so the baseline equals a valuation without
    // overrides.
    const auto scenario = [price](double fair) {
        return Object {{"display_fair_value", fair},
            {"margin_of_safety", fair > 0 ? (fair - price) / fair : 0}};
    };
    return HttpResponse::json(Object {{"status", "completed"},
        {"result",
            Object {{"verdict", "caution_blind_spot"},
                {"headline", "Growth looks a little generous against recent filings."},
                {"audit_notes", Array {"Revenue growth eased over the last four quarters."}},
                // The analyst also suggests a driver the model has no control for.
                {"suggested_overrides",
                    Object {{"revenue_growth", suggestedGrowth * 100}, {"tax_rate", 23.0}}},
                {"override_deltas", Object {{"revenue_growth", -1.0}}},
                {"clamped_overrides", Array {}},
                {"baseline", scenario(fairValue(company, day, values, 0))},
                {"ai_adjusted_valuation", scenario(fairValue(company, day, adjusted, 0))},
                {"adjustment_note", "One point less revenue growth."}}}});
}

} // namespace

// Adds the valuation fields to the overview in place. For the company the model cannot value it
// returns before writing, so none of the fields appear.
void addValuationScores(Object &overview, const SampleCompany &company, QDate day)
{
    if (&company == unvalued())
        return;
    const double price = figuresOf(company, day).price;
    const double base = fairValue(company, day, defaultDrivers(company), 0);
    const double margin = base > 0 ? (base - price) / base : 0;
    // Wrapped so that the comparison below is by text; two plain char pointers would be compared
    // by address.
    const QLatin1String signal(signalOf(margin));
    // The summary names the middle verdict as the overview's readers know it.
    overview["orvexval_display_signal"]
        = signal == QLatin1String("fair") ? "fair_value" : signal.data();
    overview["orvexval_display_fair_value"] = base;
    // Upside is relative to the price, unlike the margin above: a value of 120 and a price of 90
    // give 0.33 here but a margin of 0.25.
    overview["orvexval_display_upside"] = price > 0 ? base / price - 1 : 0;
    overview["orvexval_display_currency"] = "USD";
    overview["orvexval_valuation_price"] = price;
}

void installStockValuationRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stock/{symbol}/valuation", forCompany(backend, valuationOf));
    // Owned jointly by the two handlers that capture it, so polls see the jobs the POST stored and
    // the table lives as long as either handler.
    auto jobs = std::make_shared<AiCheckJobs>();
    stockPost(backend, "/api/v1/stock/{symbol}/orvexval/ai-check",
        forCompany(backend, [jobs](const HttpRequest &, const SampleCompany &company, QDate) {
            const QString id = QStringLiteral("aic-%1").arg(jobs->next++);
            // Stores the universe's spelling of the symbol and a poll count of 0; the POST's own
            // "queued" answer does not count as a poll.
            jobs->jobs.insert(id, {company.symbol, 0});
            return HttpResponse::json(Object {{"job_id", jsonText(id)}, {"status", "queued"}});
        }));
    // Not wrapped in forCompany: aiCheckPoll checks the symbol against the job, so an unknown
    // symbol is answered as a job that was not found.
    stockGet(backend, "/api/v1/stock/{symbol}/orvexval/ai-check/{job}",
        [jobs, &clock = SampleMarketClock::of(backend)](
            const HttpRequest &request) { return aiCheckPoll(*jobs, request, clock.day()); });
}

} // namespace orvex::sample
