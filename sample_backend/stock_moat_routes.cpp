/*
 * Derives a competitive-advantage analysis from a company's margin, growth, revenue and beta, and
 * plays through its delayed creation for one company. The ensure route starts a countdown, each
 * read of the section lowers it, and the read that finds it used up marks the analysis as built
 * and delivers it. Both routes share one MoatBuilds object for this. The stock overview takes its
 * scores straight from the analysis through addMoatScores, without looking at the countdown.
 */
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

// The first company's analysis is built on request and shows up a few polls later; the second
// has none at all. Answers before it is built are never cached by the client.
constexpr int kPollsUntilBuilt = 2;

// Gives null when the list is too short. moatOf compares addresses with the result, so its special
// cases then simply do not apply. The comparison works only if handlers receive the universe's own
// element, not a copy.
const SampleCompany *companyAt(std::size_t index)
{
    const auto &companies = SampleUniverse::instance().companies();
    return index < companies.size() ? &companies[index] : nullptr;
}

// A symbol is in at most one of the two: ensure adds it to pending only if it is not built, and
// moatOf removes it from pending when it enters built.
struct MoatBuilds {
    // Symbol → polls left before the analysis is ready.
    QHash<QString, int> pending;
    // Nothing is taken out again, so a finished analysis stays available as long as this object
    // lives.
    QSet<QString> built;
};

// An empty quote leaves the key out, while an empty summary is still sent as an empty text.
Object pillar(const char *status, double score, const QString &summary, const QString &quote)
{
    Object json {{"status", status}, {"score", score}, {"summary", jsonText(summary)}};
    if (!quote.isEmpty())
        json["evidence_quote"] = jsonText(quote);
    return json;
}

// Works on fractions, where 0.2 means 20 percent, and turns them into percent or scores from 0 to
// 100 only for output.
Object analysis(const SampleCompany &company)
{
    // Margin weighs twice as much as growth: a margin of 0.25 and growth of 0.1 give 0.6, which
    // rates as wide and scores 60.
    const double strength = company.netMargin * 2 + company.revenueGrowth;
    const char *rating = strength > 0.5 ? "wide" : strength > 0.25 ? "narrow" : "none";
    // Both limits are exclusive, so growth of exactly 0.12 or 0.03 counts as stable.
    const char *trajectory = company.revenueGrowth > 0.12 ? "widening"
        : company.revenueGrowth < 0.03                    ? "narrowing"
                                                          : "stable";
    // A margin of 0.2 gives 0.32. The clamp keeps loss-making companies at 2 percent and very
    // profitable ones at 60.
    const double roic = std::clamp(company.netMargin * 1.4 + 0.04, 0.02, 0.6);
    // A beta of 1 costs 8 percent, and each further half point of beta adds one percent: 1.5 gives
    // 9.
    const double wacc = 0.08 + (company.beta - 1) * 0.02;
    // In percentage points: 0.32 less 0.09 gives 23. It is negative when the return is below the
    // cost of capital.
    const double spread = (roic - wacc) * 100;
    const auto percentText = [](double value) { return QString::number(value, 'f', 1) + "%"; };
    // Expects a share from 0 to 1, the same value that gives the pillar its score, so that word
    // and number agree.
    const auto level = [](double value) {
        return value > 0.6 ? "strong"
            : value > 0.35 ? "moderate"
            : value > 0.15 ? "weak"
                           : "absent";
    };
    // Reaches its maximum at 400 billion of revenue; 100 billion gives 0.25, shown as weak with a
    // score of 25.
    const double scale = std::clamp(company.revenue / 4e11, 0.0, 1.0);
    // Full from a margin of one third, and zero for a loss. A margin of 0.15 gives 0.45, shown as
    // moderate.
    const double margin = std::clamp(company.netMargin * 3, 0.0, 1.0);
    const double growth = std::clamp(company.revenueGrowth * 4, 0.0, 1.0);
    // The intangibles pillar takes 80 percent of the margin share, so its score cannot exceed 80.
    Object pillars {
        {"cost_scale",
            pillar(level(scale), std::round(scale * 100),
                company.name + " spreads fixed costs over "
                    + QString::number(company.revenue / 1e9, 'f', 1) + "B of revenue.",
                "Our scale lets us price below smaller rivals while keeping margins.")},
        {"switching_costs",
            pillar(level(margin), std::round(margin * 100),
                "Customers build their workflows around the products.",
                "Renewal rates stayed above ninety percent through the year.")},
        {"network_effects",
            pillar(level(growth), std::round(growth * 100),
                "Each new user makes the platform somewhat more useful to the others.", {})},
        {"intangibles_permits",
            pillar(level(margin * 0.8), std::round(margin * 80),
                "Patents and brand recognition protect pricing.", {})},
        {"regulatory_capture", pillar("absent", 5, {}, {})},
    };
    Array threats {jsonText("Lower-cost entrants in " + company.industry.toLower() + "."),
        "Customers consolidating their suppliers could press prices."};
    // Only a positive spread gets a sign added, as a negative one already carries its minus.
    return Object {{"symbol", jsonText(company.symbol)}, {"moat_rating", rating},
        {"moat_score", std::round(std::clamp(strength * 100, 0.0, 100.0))},
        {"moat_trajectory", trajectory}, {"spread_pct", spread},
        {"spread_display", jsonText((spread > 0 ? "+" : "") + percentText(spread))},
        {"roic_5y_display", jsonText(percentText(roic * 100))},
        {"wacc_display", jsonText(percentText(wacc * 100))},
        {"primary_sources", Array {"switching_costs", "cost_scale"}},
        {"thesis_prose",
            jsonText(company.name + " earns returns above its cost of capital because customers "
                + "rarely switch away and its scale keeps unit costs below the industry's. The "
                + "advantage is " + trajectory + " as the business grows.")},
        {"pricing_power_verdict",
            jsonText(strength > 0.3
                    ? QStringLiteral("Has raised prices ahead of inflation without losing volume.")
                    : QStringLiteral("Prices follow the market; little room to raise them."))},
        {"pillars", std::move(pillars)}, {"threat_vectors", std::move(threats)}};
}

// After an ensure, two reads report running and the third delivers the analysis. Until then the
// first company is unavailable, with can_ensure telling the client that it may ask for a build.
HttpResponse moatOf(MoatBuilds &builds, const SampleCompany &company)
{
    if (&company == companyAt(1))
        return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
            {"status", "completed"}, {"can_ensure", false}, {"data", nullptr}});
    if (&company == companyAt(0) && !builds.built.contains(company.symbol)) {
        const auto waiting = builds.pending.find(company.symbol);
        if (waiting == builds.pending.end())
            return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
                {"status", "unavailable"}, {"can_ensure", true}, {"data", nullptr}});
        // Tests the count before lowering it: 2 and 1 answer running, and 0 falls through to the
        // finished analysis.
        if ((*waiting)-- > 0)
            return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)},
                {"status", "running"}, {"can_ensure", false}, {"data", nullptr}});
        builds.pending.erase(waiting);
        // Without this entry the next read would find the symbol in neither place and report it as
        // unavailable again.
        builds.built.insert(company.symbol);
    }
    return HttpResponse::json(Object {{"symbol", jsonText(company.symbol)}, {"status", "completed"},
        {"can_ensure", false}, {"data", analysis(company)}});
}

} // namespace

void addMoatScores(Object &overview, const SampleCompany &company)
{
    const Object moat = analysis(company);
    // at() throws for an absent key, so these names must stay in step with the ones analysis
    // writes.
    for (const char *key : {"moat_rating", "moat_score", "moat_trajectory"})
        overview[key] = moat.at(key);
}

void installStockMoatRoutes(SampleBackend &backend)
{
    // Each handler holds its own shared pointer, which keeps the state alive after this function
    // returns.
    auto builds = std::make_shared<MoatBuilds>();
    stockGet(backend, "/api/v1/stock/{symbol}/sections/moat",
        forCompany(backend, [builds](const HttpRequest &, const SampleCompany &company, QDate) {
            return moatOf(*builds, company);
        }));
    stockPost(backend, "/api/v1/stock/{symbol}/sections/moat/ensure",
        forCompany(backend, [builds](const HttpRequest &, const SampleCompany &company, QDate) {
            if (builds->built.contains(company.symbol))
                return HttpResponse::json(Object {{"status", "ready"}});
            // Repeated requests leave a running countdown alone; starting it again would put off
            // the result each time.
            if (!builds->pending.contains(company.symbol))
                builds->pending.insert(company.symbol, kPollsUntilBuilt);
            return HttpResponse::json(Object {{"status", "requested"}});
        }));
}

} // namespace orvex::sample
