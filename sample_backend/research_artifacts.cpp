#include "sample_backend/research_artifacts.h"

#include "sample_backend/research_evidence.h"
#include "sample_backend/research_evidence_assessment.h"
#include "sample_backend/research_run_json.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_universe.h"

#include <QCryptographicHash>

#include <cmath>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

struct Subject {
    std::string symbol;
    std::string name;
    std::string sector;
    double revenueBillions;
    double growthPercent;
    double marginPercent;
};

Subject subjectOf(const QString &symbol)
{
    const SampleCompany *company = SampleUniverse::instance().company(symbol);
    if (!company)
        return {symbol.toStdString(), symbol.toStdString(), "Unknown", 0, 0, 0};
    const auto round1 = [](double value) { return std::round(value * 10.0) / 10.0; };
    return {company->symbol.toStdString(), company->name.toStdString(),
        company->sector.toStdString(), round1(company->revenue / 1e9),
        round1(company->revenueGrowth * 100), round1(company->netMargin * 100)};
}

std::string figure(double value)
{
    return QString::number(value, 'f', 1).toStdString();
}

object claim(const std::string &id, const std::string &statement, array citations)
{
    return {{"id", id}, {"statement", statement}, {"citations", std::move(citations)}};
}

object metric(const char *name, double value, const char *unit, const char *citation)
{
    return {{"name", name}, {"value", value}, {"unit", unit}, {"period", "FY2026"},
        {"citation_id", citation}};
}

array frozenEvidenceIds()
{
    array ids;
    for (const QString &id : SampleResearchEvidence::evidenceIds())
        ids.emplace_back(id.toStdString());
    // An id of an older run format: listed, but not a source that can be opened.
    ids.emplace_back("ev-legacy");
    return ids;
}

object evidenceManifest(const Subject &s)
{
    return {{"symbol", s.symbol},
        {"items",
            {{{"id", "ev-1"}, {"kind", "filing"}, {"title", s.name + " annual report FY2026"}},
                {{"id", "ev-2"}, {"kind", "transcript"},
                    {"title", s.name + " Q3 2026 earnings call"}},
                {{"id", "ev-3"}, {"kind", "price_history"}, {"title", s.symbol + " daily closes"}},
                {{"id", "ev-4"}, {"kind", "news"}, {"title", s.sector + " sector news digest"}}}},
        {"gaps", {"No segment-level margin disclosure."}}, {"evidence_ids", frozenEvidenceIds()},
        {"coverage",
            {{"profile", "available"},
                {"statements",
                    {{"status", "stale"}, {"reason", "The latest quarter was not yet filed."}}},
                {"transcripts", {{"status", "missing"}}}}}};
}

object analystReport(const Subject &s, const char *role)
{
    const std::string r(role);
    return {{"role", r}, {"stance", r == "technical_market" ? "neutral" : "constructive"},
        {"summary",
            s.name + " grew revenue " + figure(s.growthPercent) + "% to $"
                + figure(s.revenueBillions) + "B with a " + figure(s.marginPercent)
                + "% net margin."},
        {"claims",
            {claim(r + "-1",
                 "Revenue reached $" + figure(s.revenueBillions) + "B in the last fiscal year.",
                 {"ev-1"}),
                claim(r + "-2",
                    "Management guided to growth near " + figure(s.growthPercent) + "%.",
                    {"ev-2"})}},
        {"risks", {claim(r + "-r1", "Demand in " + s.sector + " may soften.", {"ev-4"})}},
        {"unknowns", {"Pricing of the next product cycle."}},
        {"metrics",
            {metric("revenue", s.revenueBillions, "USD bn", "ev-1"),
                metric("net_margin", s.marginPercent, "%", "ev-1")}}};
}

object debate(const Subject &s)
{
    return {{"bull_case",
                {claim("bull-1", s.name + " compounds revenue faster than its sector.", {"ev-1"})}},
        {"bear_case",
            {claim("bear-1", "Margins of " + figure(s.marginPercent) + "% leave little room.",
                {"ev-1", "ev-2"})}},
        {"rebuttals", {claim("reb-1", "Cost programmes offset input inflation.", {"ev-2"})}},
        {"open_issues", {"Durability of the growth rate beyond 2027."}}};
}

object chair(const Subject &s)
{
    return {{"thesis", s.name + " is a steady compounder priced close to fair value."},
        {"counter_thesis", "Growth could slow faster than guidance implies."},
        {"accepted_claims", {claim("bull-1", s.name + " grows faster than its sector.", {"ev-1"})}},
        {"unresolved_questions", {"How much of the growth is price rather than volume?"}}};
}

object proposal(const Subject &s)
{
    return {{"recommendation_status", "hold"}, {"action", "Hold; revisit after the next report."},
        {"rationale",
            "Quality is high but the valuation already reflects " + s.name + "'s growth."},
        {"abstain_reason", nullptr},
        {"supporting_claims", {claim("bull-1", "Revenue growth leads the sector.", {"ev-1"})}}};
}

object risk()
{
    return {{"approved", true}, {"veto_reason", nullptr},
        {"objections", {claim("risk-1", "Concentration in one product line.", {"ev-1"})}},
        {"required_disclosures", {"Portfolio exposure is unknown."}}};
}

object finalDossier(const Subject &s)
{
    return {{"validity_state", "valid"}, {"recommendation_status", "hold"}, {"symbol", s.symbol},
        {"horizon", {{"style", "investing"}, {"duration", 12}, {"unit", "months"}}},
        {"executive_summary",
            s.name + " grows revenue " + figure(s.growthPercent) + "% a year at a "
                + figure(s.marginPercent)
                + "% net margin; the price already reflects it. Evidence quality: high."},
        {"disclosure", "This is candidate research, not a published recommendation."},
        {"base_thesis", "Growth continues near guidance and the multiple holds."},
        {"bull_thesis", "New products lift growth above guidance."},
        {"bear_thesis", "Sector demand softens and margins compress."},
        {"bull_case", {claim("bull-1", "Revenue growth leads the sector.", {"ev-1"})}},
        {"bear_case", {claim("bear-1", "Margins leave little room for error.", {"ev-1"})}},
        {"key_metrics",
            {metric("revenue", s.revenueBillions, "USD bn", "ev-1"),
                metric("revenue_growth", s.growthPercent, "%", "ev-1")}},
        {"risk_summary", {claim("risk-1", "Concentration in one product line.", {"ev-1"})}},
        {"catalysts", {"Q4 2026 results", "Product launch in spring 2027"}},
        {"risks", {"Sector demand", "Input costs"}},
        {"invalidation_criteria", {"Two quarters of revenue decline"}},
        {"dissent", {"The bear researcher holds that margins will compress."}},
        {"evidence_gaps", {"No segment-level margin disclosure."}},
        {"methodology", {{"graph", "orvex-research-v1"}, {"analysts", 5}}}};
}

object payloadOf(const SampleResearchStagePlan &plan, const Subject &s)
{
    const std::string kind(plan.artifactKind);
    if (kind == "evidence_manifest")
        return evidenceManifest(s);
    if (kind == "analyst_report")
        return analystReport(s, plan.role);
    if (kind == "debate")
        return debate(s);
    if (kind == "research_chair")
        return chair(s);
    if (kind == "proposal")
        return proposal(s);
    if (kind == "risk")
        return risk();
    return finalDossier(s);
}

} // namespace

object sampleResearchArtifact(const SampleResearchRun &run, const SampleResearchStagePlan &plan,
    const QString &stageId, const QDateTime &at)
{
    object payload = payloadOf(plan, subjectOf(run.symbol));
    if (std::string_view(plan.artifactKind) == "final_dossier") {
        const QDateTime cutoff = run.evidenceCutoff.value_or(run.createdAt);
        payload["effective_cutoff"] = researchTime(cutoff);
        payload["evidence_assessment"] = sampleEvidenceAssessment(run.symbol, cutoff);
    }
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray::fromStdString(boost::json::serialize(payload)), QCryptographicHash::Sha256)
                                .toHex();
    const QString id = sampleResearchUuid(run.id + QStringLiteral("/artifact/")
        + QLatin1String(plan.nodeKey) + u'/' + QString::number(run.generation));
    return {{"id", id.toStdString()}, {"run_id", run.id.toStdString()}, {"stage_key", plan.nodeKey},
        {"stage_id", stageId.toStdString()}, {"kind", plan.artifactKind}, {"schema_version", 1},
        {"content_hash", hash.toStdString()}, {"payload", std::move(payload)},
        {"created_at", researchTime(at)}};
}

QString sampleResearchMarkdown(const SampleResearchRun &run)
{
    const Subject s = subjectOf(run.symbol);
    const object dossier = finalDossier(s);
    const auto field = [&dossier](const char *key) {
        return QString::fromStdString(std::string(dossier.at(key).as_string()));
    };
    return QStringLiteral("# %1 (%2): research dossier\n\n"
                          "**Recommendation:** Hold · **Horizon:** 12 months\n\n"
                          "## Executive summary\n\n%3\n\n"
                          "## Theses\n\n- Base: %4\n- Bull: %5\n- Bear: %6\n\n"
                          "## Disclosure\n\n%7\n")
        .arg(QString::fromStdString(s.name), run.symbol, field("executive_summary"),
            field("base_thesis"), field("bull_thesis"), field("bear_thesis"), field("disclosure"));
}

} // namespace orvex::sample
