/*
 * Times the rules that turn a finished run's stages and artifacts into report data: finding the
 * published dossier, ordering the stages, totalling them, summarising the layers and normalising
 * the dossier's claims. The input is built once from stage sketches, each of which yields an
 * artifact and a stage that points to it. Artifacts are serialized and parsed back, and their
 * texts are kept so that the reference benchmark can parse exactly the same content. One iteration
 * of either benchmark covers the whole run, so their times can be compared directly.
 */
#include "app/research/report/orvex_research_artifact_lookup.h"
#include "app/research/report/orvex_research_dossier_claims.h"
#include "app/research/report/orvex_research_dossier_narrative.h"
#include "app/research/report/orvex_research_layers.h"
#include "app/research/report/orvex_research_stage_order.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

// One rebuild of the report views for a finished run of 40 stages with all 40 artifacts fetched,
// against parsing those artifacts once with Boost.JSON.
namespace {

namespace bjson = boost::json;
using namespace orvex;

// Shared by the run and its artifacts, so that they carry the same run id.
const std::string kRunId = "11111111-1111-4111-8111-111111111111";

// What sets one stage apart from the next. A round of 0 marks a stage that is not repeated in
// rounds; otherwise the round also ends the key, as in research.bull.3 with round 3.
struct StageSketch {
    std::string key;
    int round;
    const char *kind;
};

// 40 stages: evidence, five analysts, twelve debate rounds a side, the chair, the proposal,
// three risk reviewers over two rounds, the final report and its publication.
std::vector<StageSketch> stageSketches()
{
    // The position in this list becomes the number in the stage and artifact ids: evidence is 0,
    // the analysts 1 to 5, the debate 6 to 29, the chair 30, the proposal 31, the risk reviews 32
    // to 37, the dossier 38 and its publication 39.
    std::vector<StageSketch> sketches {{"evidence", 0, "evidence_manifest"}};
    for (const char *analyst :
        {"fundamentals", "valuation", "sentiment", "news_catalysts", "technical_market"})
        sketches.push_back({std::string("analyst.") + analyst, 0, "analyst_report"});
    for (int round = 1; round <= 12; ++round) {
        sketches.push_back({"research.bull." + std::to_string(round), round, "debate"});
        sketches.push_back({"research.bear." + std::to_string(round), round, "debate"});
    }
    sketches.push_back({"research_chair", 0, "research_chair"});
    sketches.push_back({"proposal", 0, "proposal"});
    for (int round = 1; round <= 2; ++round) {
        for (const char *role : {"opportunity", "conservative", "neutral"})
            sketches.push_back(
                {std::string("risk.") + role + '.' + std::to_string(round), round, "risk"});
    }
    sketches.push_back({"final_dossier", 0, "final_dossier"});
    sketches.push_back({"publish", 0, "final_dossier"});
    return sketches;
}

// A payload of about 6 KB: claims with evidence references and figures, as stages commit them.
bjson::object payloadOf(const StageSketch &sketch)
{
    bjson::array claims;
    for (int i = 0; i < 12; ++i) {
        // Claim 3 refers to /figures/3/value, which is 1237.5 in the figures built below. Both
        // loops must keep the same count, or some claims would point past the end of the figures.
        // Neighbouring claims share evidence: claim 3 cites ev-3 and ev-4, claim 4 cites ev-4 and
        // ev-5.
        claims.push_back(bjson::object {{"id", "c" + std::to_string(i)},
            {"text",
                "Revenue grew {{number:/figures/" + std::to_string(i)
                    + "/value}} year over year while gross margin held near its five-year median, "
                      "which the evidence attributes to pricing rather than volume."},
            {"evidence_refs",
                bjson::array {
                    "ev-" + std::to_string(i) + "#/rows/3/value", "ev-" + std::to_string(i + 1)}},
            {"confidence", 0.72}});
    }
    bjson::array figures;
    for (int i = 0; i < 12; ++i)
        figures.push_back(bjson::object {
            {"label", "Metric " + std::to_string(i)}, {"value", 1234.5 + i}, {"unit", "USD"}});
    return {{"stage", sketch.key}, {"summary", "Sample stage summary for the benchmark run."},
        {"claims", std::move(claims)}, {"figures", std::move(figures)},
        {"risks", bjson::array {"Margin pressure", "Customer concentration", ""}}};
}

// Everything one rebuild reads. The benchmarks get it by const reference, so each iteration starts
// from the same data.
struct RebuildInput {
    OrvexResearchRunView run;
    QList<OrvexResearchStageView> stages;
    OrvexResearchArtifactMap artifacts;
    std::vector<std::string> artifactTexts; // as the server sends them
};

const RebuildInput &rebuildInput()
{
    static const RebuildInput input = [] {
        RebuildInput built;
        const std::vector<StageSketch> sketches = stageSketches();
        for (std::size_t i = 0; i < sketches.size(); ++i) {
            const StageSketch &sketch = sketches[i];
            const std::string artifactId = "artifact-" + std::to_string(i);
            built.artifactTexts.push_back(bjson::serialize(
                bjson::object {{"id", artifactId}, {"run_id", kRunId}, {"stage_key", sketch.key},
                    {"kind", sketch.kind}, {"schema_version", 1}, {"content_hash", "sha256:0f"},
                    {"created_at", "2026-03-01T10:15:42Z"}, {"payload", payloadOf(sketch)}}));
            // Goes through the serialized text rather than the object it came from, so the map
            // holds what a parse of that text yields.
            built.artifacts.insert(QString::fromStdString(artifactId),
                OrvexResearchArtifact::fromJson(
                    bjson::parse(built.artifactTexts.back()).as_object()));
            built.stages.append(OrvexResearchStageView::fromJson(bjson::object {
                {"id", "stage-" + std::to_string(i)}, {"node_key", sketch.key},
                {"round", sketch.round}, {"status", "succeeded"},
                {"current_artifact_id", artifactId}, {"attempt_count", 1}, {"max_attempts", 3}}));
        }
        // Stages arrive in the server's order, not the display order.
        std::reverse(built.stages.begin(), built.stages.end());
        // artifact-38 is the artifact of the final_dossier stage. The number depends on the order
        // of the sketches, so a stage added ahead of the dossier must move it too.
        built.run = OrvexResearchRunView::fromJson(bjson::object {
            {"id", kRunId}, {"status", "succeeded"}, {"final_artifact_id", "artifact-38"}});
        return built;
    }();
    return input;
}

// The final dossier's claims with their facts, and the figures of their statements resolved.
void normaliseFinalDossier(const OrvexResearchArtifact &finalDossier)
{
    // Here `json` is the namespace brought in from orvex, not the Boost alias `bjson`.
    const json::Object &payload = finalDossier.payload;
    const QList<OrvexResearchNormalizedClaim> claims
        = normalizeOrvexResearchClaims(payload.if_contains("claims"));
    // Each statement is resolved together with the payload it came from, because its number
    // references are paths into that same payload.
    for (const OrvexResearchNormalizedClaim &claim : claims)
        benchmark::DoNotOptimize(resolveOrvexResearchNarrative(claim.statement, payload));
    benchmark::DoNotOptimize(claims.data());
}

// The reference: the same artifacts parsed with Boost.JSON.
void parseArtifactsJson(benchmark::State &state)
{
    const RebuildInput &input = rebuildInput();
    for (auto _ : state) {
        for (const std::string &text : input.artifactTexts)
            benchmark::DoNotOptimize(bjson::parse(text));
    }
    // The size is summed after the timed loop, so only parsing is measured. Multiplied by the
    // iterations, it gives the throughput in bytes.
    std::size_t bytes = 0;
    for (const std::string &text : input.artifactTexts)
        bytes += text.size();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(parseArtifactsJson)->Unit(benchmark::kMicrosecond);

void rebuildReportRules(benchmark::State &state)
{
    const RebuildInput &input = rebuildInput();
    for (auto _ : state) {
        // The rest of the rebuild needs the dossier's payload. If it is not found or not loaded,
        // the process ends instead of timing a rebuild with less work in it.
        const auto published
            = resolvePublishedOrvexResearchFinalArtifact(input.run, input.stages, input.artifacts);
        if (!published || !published->isLoaded())
            std::abort();
        // Sorts pointers, which copies no stage and leaves the shared input in its reversed order.
        // Sorting the input itself would hand every later iteration an already sorted list.
        std::vector<const OrvexResearchStageView *> ordered;
        ordered.reserve(std::size_t(input.stages.size()));
        for (const OrvexResearchStageView &stage : input.stages)
            ordered.push_back(&stage);
        std::sort(ordered.begin(), ordered.end(),
            [](const auto *a, const auto *b) { return orvexResearchStageSortCompare(*a, *b) < 0; });
        // The totals and layers are computed from the stages as they arrived, not from the sorted
        // pointers.
        benchmark::DoNotOptimize(orvexResearchStageTotals(input.stages));
        benchmark::DoNotOptimize(
            summarizeOrvexResearchLayers(input.stages, input.run.isTerminal()));
        normaliseFinalDossier(*published->artifact);
        benchmark::DoNotOptimize(ordered.data());
    }
}
BENCHMARK(rebuildReportRules)->Unit(benchmark::kMicrosecond);

} // namespace
