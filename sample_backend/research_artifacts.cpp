/*
 * Builds the JSON that research stages commit and the Markdown export of the dossier. A run's
 * symbol becomes a Subject, payloadOf picks the builder for the stage's artifact kind, and
 * sampleResearchArtifact completes a final dossier, hashes the payload and wraps it in the
 * envelope. The builders agree with each other through literal ids, array positions and JSON
 * pointers, so an edit in one can need a matching edit in another. The hold script has its debate,
 * chair and risk payloads written out here; the other scripts take theirs from the
 * sampleDebateTurn, sampleChairRuling and sampleRiskReview functions.
 */
#include "sample_backend/research_artifacts.h"

#include "sample_backend/research_evidence.h"
#include "sample_backend/research_evidence_assessment.h"
#include "sample_backend/research_round_artifacts.h"
#include "sample_backend/research_run_json.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_universe.h"

#include <QCryptographicHash>

#include <cmath>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;

// The company facts that the payloads quote. subjectOf rounds the three figures to one decimal, so
// a number in a "value" field and the same number in a sentence agree.
struct Subject {
    std::string symbol;
    std::string name;
    std::string sector;
    double revenueBillions;
    double growthPercent;
    double marginPercent;
};

// Looks the symbol up in the sample universe. An unknown symbol still gives a usable Subject, with
// the symbol as its name and zero figures, so an artifact can be built for it.
Subject subjectOf(const QString &symbol)
{
    const SampleCompany *company = SampleUniverse::instance().company(symbol);
    if (!company)
        return {symbol.toStdString(), symbol.toStdString(), "Unknown", 0, 0, 0};
    // Revenue is scaled to billions and the fractions to percent before rounding: 391.04e9 becomes
    // 391.0, and a growth of 0.0643 becomes 6.4.
    const auto round1 = [](double value) { return std::round(value * 10.0) / 10.0; };
    return {company->symbol.toStdString(), company->name.toStdString(),
        company->sector.toStdString(), round1(company->revenue / 1e9),
        round1(company->revenueGrowth * 100), round1(company->netMargin * 100)};
}

// Keeps one decimal even for a whole number, so 12 reads "12.0" in the sentences.
std::string figure(double value)
{
    return QString::number(value, 'f', 1).toStdString();
}

// The shape shared by the claims in reports, debates, proposals and dossiers. A claim taken up by
// a later stage keeps its id: "bull-1" of the debate comes back in the chair's ruling, the
// proposal and the dossier.
object claim(const std::string &id, const std::string &statement, array citations)
{
    return {{"id", id}, {"statement", statement}, {"citations", std::move(citations)}};
}

object metric(const char *name, double value, const char *unit, const char *citation)
{
    return {{"name", name}, {"value", value}, {"unit", unit}, {"period", "FY2026"},
        {"citation_id", citation}};
}

// Used for the manifest, the risk review and the dossier's provenance, so the three list the same
// ids in the same order.
array frozenEvidenceIds()
{
    array ids;
    for (const QString &id : SampleResearchEvidence::evidenceIds())
        ids.emplace_back(id.toStdString());
    // An id of an older run format: listed, but not a source that can be opened.
    ids.emplace_back("ev-legacy");
    return ids;
}

// A claim with an exact recorded figure, in `currency`.
object numericClaim(const Subject &s, const char *currency = "USD", double scale = 1.0)
{
    // QStringList::value gives an empty string for an index past the end, so a shorter evidence
    // list changes the ids written here but does not stop the build.
    const QStringList ids = SampleResearchEvidence::evidenceIds();
    // The amount starts from the rounded billions: 391.0 at a scale of 0.92 gives the text
    // "359720000000". In these nested lists Boost.JSON makes an object of string-first pairs and
    // an array of anything else, so the additional braces after "sources" give an array holding
    // one object.
    return {{"type", "fact"},
        {"statement", "Revenue for FY2026 as filed, in " + std::string(currency) + "."},
        {"evidence_ids", {ids.value(1).toStdString()}},
        {"numeric",
            {{"value", QString::number(s.revenueBillions * scale * 1e9, 'f', 0).toStdString()},
                {"unit", "money"}, {"currency", currency}, {"basis", "reported"},
                {"period", "FY2026"},
                {"sources", {{{"evidence_id", ids.value(1).toStdString()}}}}}}};
}

// The order is part of the contract. The dossier's base thesis points at entry 0, the USD claim,
// and the source traces point at entries 0 to 2, the three money claims. New kinds of claim belong
// at the end, or those pointers have to move with them.
array valuationReferences(const Subject &s)
{
    const QStringList ids = SampleResearchEvidence::evidenceIds();
    array claims {numericClaim(s), numericClaim(s, "EUR", 0.92), numericClaim(s, "JPY", 151.0)};
    // A computed figure: it names its calculation and the evidence that went into it through
    // "input_refs", where the money claims list "sources".
    claims.push_back(
        {{"type", "derived"}, {"statement", "Price to sales sits near the sector median."},
            {"evidence_ids", {ids.value(0).toStdString(), ids.value(2).toStdString()}},
            {"numeric",
                {{"value", "4.2"}, {"unit", "ratio"}, {"basis", "trailing"},
                    {"calculation_id", "price_to_sales"},
                    {"input_refs", {{{"evidence_id", ids.value(2).toStdString()}}}}}}});
    // A claim without a figure keeps its "numeric" object, with a null value and the reason why it
    // is missing.
    claims.push_back({{"type", "scenario"},
        {"statement", "If growth halves, fair value falls by about a fifth."},
        {"numeric", {{"value", nullptr}, {"missing_reason", "Depends on the growth path."}}}});
    return claims;
}

// Thirteen traces: more than a page of them, the last naming its source in capitals (an old
// format, not an item that can be opened).
array sourceTraces(const Subject &s)
{
    // The list must hold at least one id, since the loop takes `i % ids.size()`.
    const QStringList ids = SampleResearchEvidence::evidenceIds();
    array traces;
    for (int i = 0; i < 13; ++i) {
        std::string evidenceId = ids.value(i % ids.size()).toStdString();
        if (i == 12)
            evidenceId = QString::fromStdString(evidenceId).toUpper().toStdString();
        const std::string n = std::to_string(i);
        // Appended, not added: g++ 12 at -O3 mistakes "$" + text for an overflowing copy.
        std::string display = "$";
        display += figure(s.revenueBillions);
        display += 'B';
        // The remainders spread the variants over the traces: claims cycle through 0, 1 and 2, the
        // class is "derived" for traces 3, 7 and 11, and "interpretation_only" is true for 4 and
        // 9. The letter for "raw_sha256" stays within a to f, so 64 of them still read as a
        // SHA-256 in hex.
        traces.push_back({{"narrative_pointer", "/base_thesis#figure-" + n},
            {"claim_pointer", "/valuation_references/" + std::to_string(i % 3)},
            {"display", display}, {"provenance", "reported filing"},
            {"support",
                {{"class", i % 4 == 3 ? "derived" : "exact"}, {"state", "verified"},
                    {"interpretation_only", i % 5 == 4},
                    {"sources",
                        {{{"source_version_id", "sv-" + n}, {"fact_id", "revenue"},
                            {"context_id", "FY2026"},
                            {"raw_sha256", std::string(64, 'a' + char(i % 6))},
                            {"source_pointer", "/facts/revenue/" + n},
                            {"span", {{"json_pointer", "/statements/income/revenue"}}},
                            {"evidence_id", evidenceId}}}},
                    {"lineage",
                        {{{"stage", "analyst.fundamentals"}, {"artifact_id", "analyst-" + n},
                            {"pointer", "/claims/0"}}}}}}});
    }
    return traces;
}

// The four items are literals, while "evidence_ids" comes from frozenEvidenceIds and also holds
// "ev-legacy", which has no item here. Coverage entries take three forms, a bare status, a status
// with a reason and an object with a status alone, so a reader of them must accept each.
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

// One text serves all analyst roles; the role decides the stance and the claim ids. Prefixing the
// ids with the role, as in "technical_market-1" and "technical_market-r1", keeps claims of
// different analysts apart.
object analystReport(const Subject &s, const char *role)
{
    // A std::string makes the comparison with "technical_market" compare text; two `const char *`
    // would compare addresses.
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
                metric("net_margin", s.marginPercent, "%", "ev-1")}},
        {"executive_observations",
            {s.name + " grew revenue " + figure(s.growthPercent) + "% last year.",
                "Net margin held at " + figure(s.marginPercent) + "%."}},
        {"thesis_implications", {"Growth supports the base thesis if margins hold."}},
        {"limitations", {"No segment-level margin disclosure."}},
        {"coverage",
            {{"statements", "available"},
                {"transcripts",
                    {{"status", "stale"}, {"reason", "Last call is a quarter old."}}}}}};
}

// Both sides of the argument in one payload, for the hold script, which has no separate debate
// turns.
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

// The ruling for the hold script. The accepted claim must keep the id "bull-1" from debate(), as
// that is what ties it to the bull case.
object chair(const Subject &s)
{
    return {{"thesis", s.name + " is a steady compounder priced close to fair value."},
        {"counter_thesis", "Growth could slow faster than guidance implies."},
        {"accepted_claims", {claim("bull-1", s.name + " grows faster than its sector.", {"ev-1"})}},
        {"unresolved_questions", {"How much of the growth is price rather than volume?"}}};
}

// Starts as the complete hold proposal, then overwrites what differs for the script; fields that
// are not overwritten keep the hold text. "recommendation" and "recommendation_status" are set
// together in each branch so that they do not disagree.
object proposal(const Subject &s, SampleResearchScript script)
{
    object proposal {{"recommendation", "hold"}, {"validity", "actionable"},
        {"horizon", {{"duration", 12}, {"unit", "months"}, {"style", "investing"}}},
        {"thesis", "Hold " + s.symbol + ": quality is high, but the price already reflects it."},
        {"claims", {numericClaim(s)}}, {"recommendation_status", "hold"},
        {"action", "Hold; revisit after the next report."},
        {"rationale",
            "Quality is high but the valuation already reflects " + s.name + "'s growth."},
        {"abstain_reason", nullptr},
        {"supporting_claims", {claim("bull-1", "Revenue growth leads the sector.", {"ev-1"})}}};
    // Abstaining is a null recommendation with a reason. In the other outcomes it is the reason
    // that is null.
    if (script == SampleResearchScript::abstained) {
        proposal["recommendation"] = nullptr;
        proposal["recommendation_status"] = nullptr;
        proposal["validity"] = "insufficient_evidence";
        proposal["thesis"] = "The evidence does not support a directional view on " + s.symbol
            + " at this cutoff.";
        proposal["action"] = "No action; wait for the annual report.";
        // This branch covers scripts other than hold and abstained, so a new script becomes a
        // "buy" unless it gets a branch of its own.
        proposal["abstain_reason"] = "The latest quarter was not yet filed.";
    } else if (script != SampleResearchScript::hold) {
        proposal["recommendation"] = "buy";
        proposal["recommendation_status"] = "buy";
        proposal["thesis"]
            = "Buy " + s.symbol + " at half weight: growth leads the sector at an average price.";
        proposal["action"] = "Buy at half of a normal weight; add after the next report.";
    }
    return proposal;
}

// The order of "proposed_changes" matters: decisionsOnRiskStage accepts entry 0 and rejects entry
// 1 by index, and names the role "conservative" given here.
object risk(const Subject &s)
{
    return {{"role", "conservative"}, {"severity", "medium"}, {"category", "concentration"},
        {"scenario",
            "Demand for the main product line in " + s.sector + " softens for two quarters."},
        {"trigger", "Two consecutive quarters of falling unit sales."},
        {"evidence_ids", frozenEvidenceIds()},
        {"proposed_changes",
            {"Cap the position at half of a normal weight until the next report.",
                "Add a review trigger on gross margin below 40%."}},
        {"approved", true}, {"veto_reason", nullptr},
        {"objections", {claim("risk-1", "Concentration in one product line.", {"ev-1"})}},
        {"required_disclosures", {"Portfolio exposure is unknown."}}};
}

// An empty recommendation text stands for abstaining, and then the validity state and the null
// status follow from it together. "dissent" is only a first value, since payloadOf replaces it
// with lines that need the run.
object finalDossier(const Subject &s, SampleResearchScript script)
{
    const std::string recommendation = sampleResearchRecommendation(script);
    object dossier {{"validity_state", recommendation.empty() ? "abstained" : "valid"},
        {"recommendation_status",
            recommendation.empty() ? boost::json::value(nullptr)
                                   : boost::json::value(recommendation)},
        {"symbol", s.symbol},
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
    // The target of the "/figures/growth" placeholder in the base thesis below. The value is text
    // with one decimal, such as "6.4".
    dossier["figures"] = {{"growth",
        {{"value", figure(s.growthPercent)}, {"unit", "percent"}, {"basis", "reported"},
            {"period", "FY2026"}}}};
    // Replaces the plain sentence set above. The placeholders are JSON pointers into this same
    // dossier, so renaming "figures" or "valuation_references", or moving the USD claim from
    // position 0, leaves them pointing at the wrong place.
    dossier["base_thesis"] = "Revenue of {{number:/valuation_references/0/numeric}} grows near "
                             "{{number:/figures/growth}} and the multiple holds.";
    dossier["valuation_references"] = valuationReferences(s);
    // Two plain strings in braces make an array; they would become a key and its value only as a
    // pair inside another list.
    dossier["evidence_limitations"] = {"Segment margins are not disclosed.",
        "The latest quarter was not yet filed at the cutoff."};
    dossier["coverage"] = {{"fundamentals", "available"}, {"valuation", "available"},
        {"sentiment", {{"status", "partial"}, {"reason", "Two sources were unreachable."}}},
        {"technical_market", {{"status", "skipped"}, {"reason", "Optional analyst."}}}};
    dossier["provenance"] = {{"graph_version", "graph-v3"}, {"prompt_version", "prompts-2026.11"},
        {"data_source_ids", frozenEvidenceIds()}};
    dossier["source_traces"] = sourceTraces(s);
    return dossier;
}

// The chair's decision lines on the single risk stage's two changes.
array decisionsOnRiskStage(const SampleResearchRun &run)
{
    // The id is derived from the run and the node key, as sampleResearchArtifact does, so it
    // matches the committed risk artifact as long as that stage's node key is "risk".
    const std::string riskArtifactId
        = sampleResearchArtifactId(run, QStringLiteral("risk")).toStdString();
    // A decision line reads verb, artifact id with a pointer to the change, role, then reason,
    // parted by " :: ". The last entry is a free sentence of dissent in the same array, so not
    // each line starts with a verb.
    return {"ACCEPT " + riskArtifactId
            + "#/proposed_changes/0 :: conservative :: Sizing follows the concentration risk.",
        "REJECT " + riskArtifactId
            + "#/proposed_changes/1 :: conservative :: Margins are already tracked by the "
              "invalidation criteria.",
        "The bear researcher holds that margins will compress."};
}

// Chooses the builder by artifact kind. A kind that matches none of the tests gets the final
// dossier, so a new kind needs its own test above that fallback.
object payloadOf(const SampleResearchRun &run, const SampleResearchStagePlan &plan)
{
    const Subject s = subjectOf(run.symbol);
    const std::string kind(plan.artifactKind);
    // Scripts other than hold argue in rounds, which need the plan or the run to tell one turn
    // from another.
    const bool rounds = run.script != SampleResearchScript::hold;
    if (kind == "evidence_manifest")
        return evidenceManifest(s);
    if (kind == "analyst_report")
        return analystReport(s, plan.role);
    if (kind == "debate")
        return rounds ? sampleDebateTurn(run, plan, s.name) : debate(s);
    if (kind == "research_chair")
        return rounds ? sampleChairRuling(s.name) : chair(s);
    if (kind == "proposal")
        return proposal(s, run.script);
    if (kind == "risk")
        return rounds ? sampleRiskReview(plan) : risk(s);
    object dossier = finalDossier(s, run.script);
    // Set here because the decisions name artifact ids, which finalDossier cannot derive without
    // the run.
    dossier["dissent"] = rounds ? sampleChangeDecisions(run) : decisionsOnRiskStage(run);
    return dossier;
}

} // namespace

// The order of steps counts: the payload is completed, then hashed, then moved into the envelope.
// The id comes from the run and the plan's node key, not from `stageId`.
object sampleResearchArtifact(const SampleResearchRun &run, const SampleResearchStagePlan &plan,
    const QString &stageId, const QDateTime &at)
{
    object payload = payloadOf(run, plan);
    if (std::string_view(plan.artifactKind) == "final_dossier") {
        // A run without an evidence cutoff uses its creation time. The assessment record applies
        // the same rule, so a change here must be made there too.
        const QDateTime cutoff = run.evidenceCutoff.value_or(run.createdAt);
        payload["effective_cutoff"] = researchTime(cutoff);
        payload["evidence_assessment"] = sampleEvidenceAssessment(run.symbol, cutoff);
    }
    // The hash covers the serialized payload alone, so the envelope's ids and time do not affect
    // it. A field added to the payload after this point would not be covered.
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray::fromStdString(boost::json::serialize(payload)), QCryptographicHash::Sha256)
                                .toHex();
    const QString id = sampleResearchArtifactId(run, QLatin1String(plan.nodeKey));
    return {{"id", id.toStdString()}, {"run_id", run.id.toStdString()}, {"stage_key", plan.nodeKey},
        {"stage_id", stageId.toStdString()}, {"kind", plan.artifactKind}, {"schema_version", 1},
        {"content_hash", hash.toStdString()}, {"payload", std::move(payload)},
        {"created_at", researchTime(at)}};
}

// Builds the dossier afresh from the symbol and script instead of reading the committed artifact,
// so what sampleResearchArtifact and payloadOf add later, such as the cutoff and the decisions, is
// not available here.
QString sampleResearchMarkdown(const SampleResearchRun &run)
{
    const Subject s = subjectOf(run.symbol);
    const object dossier = finalDossier(s, run.script);
    // Fit for string fields that exist: `at` throws for an absent key and `as_string` for another
    // kind of value.
    const auto field = [&dossier](const char *key) {
        return QString::fromStdString(std::string(dossier.at(key).as_string()));
    };
    QString recommendation = QLatin1String(sampleResearchRecommendation(run.script));
    // "buy" becomes "Buy"; the empty text of an abstained run becomes a phrase of its own.
    recommendation = recommendation.isEmpty()
        ? QStringLiteral("No recommendation")
        : recommendation.left(1).toUpper() + recommendation.mid(1);
    // One `arg` call fills the eight places in a single pass, so a percent sign and digit inside
    // an inserted text are not taken for a marker. The arguments follow the marker numbers, not
    // the page order: the recommendation is %8 though it stands near the top.
    return QStringLiteral("# %1 (%2): research dossier\n\n"
                          "**Recommendation:** %8 · **Horizon:** 12 months\n\n"
                          "## Executive summary\n\n%3\n\n"
                          "## Theses\n\n- Base: %4\n- Bull: %5\n- Bear: %6\n\n"
                          "## Disclosure\n\n%7\n")
        .arg(QString::fromStdString(s.name), run.symbol, field("executive_summary"),
            field("base_thesis"), field("bull_thesis"), field("bear_thesis"), field("disclosure"),
            recommendation);
}

} // namespace orvex::sample
