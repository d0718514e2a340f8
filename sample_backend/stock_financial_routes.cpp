/*
 * Builds a company's quality and dividend sections and lends their grades to the stock overview.
 * Quality rests on a score from margin and growth, from which the letter, tier, rank and solvency
 * figures follow; dividends rest on the payment per share, the price and the earnings of the day.
 * The overview calls the same helpers as the sections, so both show the same grades. One dividend
 * payer's section reports itself unavailable until the ensure route has been called for it, which
 * the two dividend routes track in a shared set.
 */
#include "sample_backend/stock_route_parts.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvex::sample {

namespace {

using Object = boost::json::object;
using Array = boost::json::array;

// The quality grade; one company has not been graded yet.
bool hasQualityGrade(const SampleCompany &company)
{
    // Asked by both the section and qualityGradeOf, so the two agree on who is ungraded.
    return company.symbol != QLatin1String("TNDR");
}

double qualityScore(const SampleCompany &company)
{
    // A margin of 0.2 and growth of 0.1 give 40 + 30 + 10 = 80. The clamp keeps losses and extreme
    // growth within 5 to 98, which the stars and the sector rank rely on to stay in their ranges.
    return std::clamp(40 + company.netMargin * 150 + company.revenueGrowth * 100, 5.0, 98.0);
}

const char *qualityLetter(double score)
{
    // Lower bounds are inclusive, so 80 is an "A". The tiers in qualityOf use the same three
    // bounds and have to change together with these.
    return score >= 80 ? "A" : score >= 65 ? "B" : score >= 50 ? "C" : "D";
}

HttpResponse qualityOf(const SampleCompany &company, QDate day)
{
    // The ungraded answer is a normal JSON result with a status, not an HTTP error.
    if (!hasQualityGrade(company))
        return HttpResponse::json(
            Object {{"symbol", jsonText(company.symbol)}, {"status", "unavailable"},
                {"error", "The quality model has not run for this company yet."}});
    const double score = qualityScore(company);
    // Rounds up: 80 gives 4 stars and 81 gives 5. Within the clamped score the result is 1 to 5.
    const int stars = int(std::ceil(score / 20));
    Array pillars;
    // The weights add up to 100. The key is also part of the spread seed, so renaming one changes
    // that pillar's numbers.
    for (const auto &[key, label, weight] : {std::tuple {"profitability", "Profitability", 20.0},
             std::tuple {"capital_efficiency", "Capital efficiency", 20.0},
             std::tuple {"growth_quality", "Growth quality", 15.0},
             std::tuple {"cash_generation", "Cash generation", 20.0},
             std::tuple {"balance_sheet", "Balance sheet", 12.5},
             std::tuple {"shareholder_returns", "Shareholder returns", 12.5}}) {
        // Varies the overall score per pillar: a score of 70 with a spread of 0.5 is multiplied by
        // 1.0 and stays 70. The result is whole and kept within 1 to 99.
        const double pillarScore = std::clamp(
            std::round(score * (0.85 + 0.3 * spread(company.symbol + key))), 1.0, 99.0);
        // Pillars have an "F" below 35, which the overall letter lacks.
        const char *letter = pillarScore >= 80 ? "A"
            : pillarScore >= 65                ? "B"
            : pillarScore >= 50                ? "C"
            : pillarScore >= 35                ? "D"
                                               : "F";
        Array subMetrics;
        for (int metric = 0; metric < 2; ++metric) {
            // Multiplying by 10 before rounding and dividing after it keeps one decimal: a spread
            // of 0.4567 becomes 45.7. The metric number in the seed gives the two rows separate
            // values.
            const double percentile
                = std::round(100 * spread(company.symbol + key + QString::number(metric)) * 10)
                / 10;
            subMetrics.push_back(Object {{"label", metric == 0 ? "5-year median" : "Latest year"},
                {"display_value",
                    QString::number(pillarScore / 4 + metric, 'f', 1).toStdString() + "%"},
                {"percentile", percentile}, {"weight_within_pillar", 0.5}});
        }
        pillars.push_back(Object {{"key", key}, {"label", label}, {"letter", letter},
            {"score", pillarScore}, {"weight", weight}, {"sub_metrics", std::move(subMetrics)}});
    }
    const char *letter = qualityLetter(score);
    // Key and label are two parallel chains over the same bounds; a changed bound must go into
    // both, or the key no longer fits the label.
    const char *tierKey = score >= 80 ? "elite"
        : score >= 65                 ? "high_quality"
        : score >= 50                 ? "solid"
                                      : "established";
    const char *tier = score >= 80 ? "Elite"
        : score >= 65              ? "High quality"
        : score >= 50              ? "Solid"
                                   : "Established";
    // A net margin of 0.2 gives 22.0, which is 13.5 points over the hurdle of 8.5. The rating
    // turns positive above a margin of about 7.7 %.
    const double roic = company.netMargin * 100 * 1.1;
    // Falls as the score rises: 98 gives rank 1 and 5 gives rank 7, so it stays inside the stated
    // peer count of 8.
    const int rank = 1 + int(7 * (1 - score / 100));
    // The remaining figures follow the score. At 80 the spread to the fixed median of 58 reads
    // "+22.0", the Altman value 4.70, the Piotroski value 7 of 9, interest coverage 20.0x and net
    // debt 0.9x. The score's upper limit of 98 also keeps the Piotroski value at 8 or below and
    // the debt ratio above zero.
    return section(company, day,
        {{"company_name", jsonText(company.name)}, {"composite_score", std::round(score * 10) / 10},
            {"letter_grade", letter}, {"stars_count", stars}, {"tier", tier}, {"tier_key", tierKey},
            {"archetype_label", "Compounder"},
            {"archetype_description",
                "Steady returns on capital above its cost, reinvested at similar rates."},
            {"pillars", std::move(pillars)},
            {"moat",
                Object {{"roic_5y_display", QString::number(roic, 'f', 1).toStdString() + "%"},
                    {"hurdle_rate_display", "8.5%"},
                    {"moat_spread_display",
                        QString::number(roic - 8.5, 'f', 1).toStdString() + " pts"},
                    {"rating", roic > 8.5 ? "Durable advantage" : "No clear advantage"},
                    {"status_tone", roic > 8.5 ? "positive" : "negative"}}},
            {"accruals",
                Object {{"ratio_display", "-2.1%"}, {"label", "Cash-backed earnings"},
                    {"status_tone", "positive"}}},
            {"sector_benchmarking",
                Object {{"sector", jsonText(company.sector)}, {"peer_count", 8},
                    {"rank_in_sector", rank}, {"percentile", std::round(score)},
                    {"percentile_display", std::to_string(int(std::round(score)))},
                    {"sector_median_display", "58.0"},
                    {"spread_vs_median_display",
                        QString::asprintf("%+.1f", score - 58).toStdString()}}},
            {"solvency",
                Object {
                    {"altman_z_display", QString::number(1.5 + score / 25, 'f', 2).toStdString()},
                    {"altman_z_zone", score >= 50 ? "safe" : "grey"},
                    {"piotroski_f_display", std::to_string(3 + int(score / 17)) + " / 9"},
                    {"piotroski_f_label", score >= 60 ? "Strong" : "Average"},
                    {"interest_coverage_display",
                        QString::number(4 + score / 5, 'f', 1).toStdString() + "x"},
                    {"net_debt_to_ebitda_display",
                        QString::number(2.5 - score / 50, 'f', 1).toStdString() + "x"}}},
            {"forensics",
                Object {{"status", "complete"}, {"accounting_integrity_verdict", "clean"},
                    {"governance_alignment_verdict", score >= 60 ? "aligned" : "neutral"},
                    {"concentration_legal_verdict", "low_risk"},
                    {"thesis_prose",
                        jsonText(company.name
                            + QStringLiteral(" reports earnings that its cash flows back up."))},
                    {"findings",
                        Object {{"revenue_recognition",
                            Object {{"label", "Revenue recognition"}, {"status", "clean"},
                                {"summary", "No change of policy in five years."},
                                {"evidence_source", "Annual report, note 2"}}}}},
                    {"red_flags", Array {}}}},
            {"narrative",
                jsonText(company.name
                    + QStringLiteral(" earns well above its cost of capital and funds its growth "
                                     "from its own cash."))},
            {"data_quality_issues", Array {"Segment data covers four years only."}},
            {"model_version", "3.2"}});
}

QString percentText(double percent)
{
    // Expects a value already in percent, so 1.25 becomes "1.25%"; callers holding a fraction,
    // such as the payout, multiply by 100 first.
    return QString::number(percent, 'f', 2) + QLatin1Char('%');
}

Object dividendPillar(const SampleCompany &company, const char *label, int weight,
    std::initializer_list<std::pair<const char *, std::string>> metrics)
{
    // The label is part of the seed, so rewording it changes the score. A spread of 0.5 gives 75,
    // which is "reliable" with 4 stars. std::round returns a double, so the value is stored as
    // one, and dividendData reads it back with as_double.
    const double score = std::round(55 + 40 * spread(company.symbol + QString::fromLatin1(label)));
    Array subMetrics;
    for (const auto &[name, value] : metrics)
        subMetrics.push_back(Object {{"label", name}, {"display_value", value}});
    const char *tierKey = score >= 85 ? "fortress" : score >= 72 ? "reliable" : "steady";
    return {{"label", label}, {"score", score}, {"stars_count", int(std::ceil(score / 20))},
        {"tier", tierKey}, {"tier_key", tierKey}, {"weight", weight},
        {"sub_metrics", std::move(subMetrics)}};
}

// Payers carry a grade and their payments; the rest an ungradable answer with no history.
Object dividendData(const SampleCompany &company, QDate day)
{
    const CompanyFigures figures = figuresOf(company, day);
    const std::string symbol = jsonText(company.symbol);
    // Returns before any yield or payout is worked out. The key is_ungradable appears at the top
    // level of this answer alone, and addQualityAndDividendScores tells the two kinds apart by its
    // presence.
    if (company.dividendPerShare <= 0)
        return {{"symbol", symbol}, {"company_name", jsonText(company.name)},
            {"is_ungradable", true},
            {"grade",
                Object {{"symbol", symbol}, {"is_ungradable", true}, {"tier", "Not graded"},
                    {"tier_key", "not_graded"},
                    {"ungradable_reason", "The company pays no regular dividend."}}},
            {"summary",
                Object {{"annual_dividend_display", "—"}, {"payout_ratio_display", "—"},
                    {"yield_forward_display", "—"}, {"yield_ttm_display", "—"}}},
            {"track_record", Object {{"consecutive_increase_years", 0}, {"years_paying", 0}}},
            {"history", Array {}}, {"history_total", 0}};
    // The yield is in percent while the payout below is a fraction: 4 USD on a price of 100 gives
    // 4, and on earnings of 8 per share 0.5. A price or earnings of zero or less gives 0 instead
    // of a division.
    const double yield = figures.price > 0 ? company.dividendPerShare / figures.price * 100 : 0;
    // Takes the trailing payments as one 5 % step below the current ones, at the same price: a
    // yield of 4 becomes about 3.81.
    const double trailing = yield / 1.05;
    const double payout = figures.eps > 0 ? company.dividendPerShare / figures.eps : 0;
    const int streak = 3 + int(20 * spread(company.symbol + QStringLiteral("streak")));
    Array annual;
    // Ten years, oldest first. The last one, at back = 0, has the current dividend, and each
    // earlier year is smaller by the factor 1.05, in line with the 5 % growth reported further
    // down.
    for (int back = 9; back >= 0; --back)
        annual.push_back(Object {{"year", lastFiscalYear(day) - back},
            {"amount", company.dividendPerShare / std::pow(1.05, back)}});
    Array history;
    for (int quarter = 0; quarter < 12; ++quarter) {
        // Integer division finds the first month of the quarter: May gives 1 + 3 * 1 = 4, so 15
        // April. Each further row goes back three months, which lists the newest payment first.
        const QDate paid
            = QDate(day.year(), 1 + 3 * ((day.month() - 1) / 3), 15).addMonths(-3 * quarter);
        // quarter / 4 is an integer division on purpose of the yearly step: rows 0 to 3 pay the
        // current rate, rows 4 to 7 one step less and rows 8 to 11 two steps less.
        history.push_back(Object {{"date", isoDate(paid.addDays(-21))},
            {"dividend", company.dividendPerShare / 4 / std::pow(1.05, quarter / 4)},
            {"yield_pct", yield}, {"frequency", "Quarterly"},
            {"record_date", isoDate(paid.addDays(-14))}, {"payment_date", isoDate(paid)}});
    }
    // The weights 35, 25, 25 and 15 add up to 100, which the division by 100 in the sum below
    // depends on.
    Array pillars {dividendPillar(company, "Safety", 35,
                       {{"Payout ratio", percentText(payout * 100).toStdString()},
                           {"Free cash flow cover", "2.1x"}}),
        dividendPillar(
            company, "Growth", 25, {{"5-year growth", "5.0%"}, {"1-year growth", "4.8%"}}),
        dividendPillar(company, "Consistency", 25,
            {{"Years paying", std::to_string(streak + 5)}, {"Cuts in 10 years", "0"}}),
        dividendPillar(
            company, "Yield", 15, {{"Forward yield", percentText(yield).toStdString()}})};
    double score = 0;
    // Reads the pillars back before they are moved into the answer. Scores of 80, 70, 90 and 60
    // give 28 + 17.5 + 22.5 + 9 = 77. as_int64 fits because dividendPillar takes the weight as an
    // int.
    for (const auto &pillar : pillars)
        score += pillar.as_object().at("score").as_double()
            * double(pillar.as_object().at("weight").as_int64()) / 100;
    score = std::round(score * 10) / 10;
    // Uses the pillars' bounds, here on the score already rounded to one decimal, so tier and
    // shown score agree.
    const char *tierKey = score >= 85 ? "fortress" : score >= 72 ? "reliable" : "steady";
    return {{"symbol", symbol}, {"company_name", jsonText(company.name)},
        {"grade",
            Object {{"symbol", symbol}, {"composite_score", score},
                {"stars_count", int(std::ceil(score / 20))}, {"tier", tierKey},
                {"tier_key", tierKey}, {"archetype_label", "Steady compounder"},
                {"pillars", std::move(pillars)}}},
        {"summary",
            Object {{"annual_dividend", company.dividendPerShare},
                {"annual_dividend_display",
                    QString::asprintf("$%.2f", company.dividendPerShare).toStdString()},
                {"yield_forward", yield},
                {"yield_forward_display", percentText(yield).toStdString()},
                {"yield_ttm", trailing}, {"yield_ttm_display", percentText(trailing).toStdString()},
                {"payout_ratio", payout},
                {"payout_ratio_display", percentText(payout * 100).toStdString()},
                {"growth_5y", 0.05}}},
        {"track_record",
            Object {{"consecutive_increase_years", streak}, {"years_paying", streak + 5},
                {"cut_count_10y", 0}, {"annual_series", std::move(annual)}}},
        {"history", std::move(history)}, {"history_total", 40},
        {"archetype_label", "Steady compounder"},
        {"narrative",
            jsonText(company.name
                + QStringLiteral(" has raised its payout for %1 years in a row and covers it "
                                 "comfortably from earnings.")
                      .arg(streak))}};
}

// The first dividend payer's section is built on demand (can_ensure, then ensure).
const SampleCompany *onDemandDividends()
{
    // The universe's order decides which payer comes first, so reordering the companies moves the
    // on-demand behaviour to another one. With no payer at all the result is null and no company
    // has to wait.
    for (const SampleCompany &company : SampleUniverse::instance().companies()) {
        if (company.dividendPerShare > 0)
            return &company;
    }
    return nullptr;
}

// Sections that some companies only have after the client asked the server to build them.
struct OnDemandSections {
    // Symbols the ensure route has been called for; entries are added but not taken out again.
    QSet<QString> dividends;
};

HttpResponse dividendsOf(const OnDemandSections &built, const SampleCompany &company, QDate day)
{
    // Compares addresses, so `company` has to be the universe's own object; a copy would not be
    // recognised and would be served at once.
    const bool waiting
        = &company == onDemandDividends() && !built.dividends.contains(company.symbol);
    if (waiting)
        return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
            {"status", "unavailable"}, {"can_ensure", waiting}});
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
        {"generated_at", isoDate(day)}, {"data", dividendData(company, day)}});
}

} // namespace

std::optional<QualityGrade> qualityGradeOf(const SampleCompany &company)
{
    if (!hasQualityGrade(company))
        return std::nullopt;
    const double score = qualityScore(company);
    // Rounded like the section's composite score, while the letter is judged on the unrounded
    // value in both places.
    return QualityGrade {std::round(score * 10) / 10, qualityLetter(score)};
}

void addQualityAndDividendScores(Object &overview, const SampleCompany &company, QDate day)
{
    // An ungraded company gets neither key, so a reader has to expect them to be missing, not
    // null.
    if (const std::optional<QualityGrade> grade = qualityGradeOf(company)) {
        overview["orvex_quality_letter"] = grade->letter;
        overview["orvex_quality_score"] = grade->score;
    }
    // Builds the data directly without asking OnDemandSections, so the overview shows a dividend
    // score even while the section still waits to be built.
    const Object dividends = dividendData(company, day);
    // Must come before the lookups below, since the grade of a company without dividends has no
    // composite_score and `at` would throw.
    if (dividends.contains("is_ungradable"))
        return;
    const Object &grade = dividends.at("grade").as_object();
    overview["dividend_score"] = grade.at("composite_score");
    overview["dividend_tier_key"] = grade.at("tier_key");
}

void installStockFinancialRoutes(SampleBackend &backend)
{
    stockGet(backend, "/api/v1/stock/{symbol}/sections/quality",
        forCompany(backend, [](const HttpRequest &, const SampleCompany &company, QDate day) {
            return qualityOf(company, day);
        }));

    // Shared by the two dividend handlers: the POST fills the set and the GET reads it. Two
    // separate sets would leave the section unavailable for good.
    auto built = std::make_shared<OnDemandSections>();
    stockGet(backend, "/api/v1/stock/{symbol}/sections/dividends",
        forCompany(backend, [built](const HttpRequest &, const SampleCompany &company, QDate day) {
            return dividendsOf(*built, company, day);
        }));
    stockPost(backend, "/api/v1/stock/{symbol}/sections/dividends/ensure",
        forCompany(backend, [built](const HttpRequest &, const SampleCompany &company, QDate) {
            // Refused before the insert, so the set holds dividend payers only.
            if (company.dividendPerShare <= 0)
                return HttpResponse::error(409, QStringLiteral("This company pays no dividend."),
                    QStringLiteral("not_applicable"));
            // Repeating the call changes nothing, as a set keeps a symbol once. For payers other
            // than the waiting one the entry has no effect on their section.
            built->dividends.insert(company.symbol);
            return HttpResponse::json(Object {{"status", "ready"}});
        }));
}

} // namespace orvex::sample
