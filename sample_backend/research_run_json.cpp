/*
 * Turns a sample research run into the JSON the service sends: the full run, its list row and its
 * stages. It also holds the two stage graphs, a short one and a longer one that ends in
 * publishing, and creates a new run's queued stages from either. Stages are kept as JSON objects,
 * so the counts, attempts and final report id are read back from them by key, and the keys written
 * at creation have to stay in step with those reads. Values such as cost and verdict are worked
 * out afresh for every answer.
 */
#include "sample_backend/research_run_json.h"

#include "sample_backend/research_runs.h"
#include "sample_backend/sample_market_data.h"

#include <QCryptographicHash>

#include <array>

namespace orvex::sample {

namespace {

// The five analyst rows that both graphs share. There is no comma after the last row, so the place
// of use adds it. In each row the last two numbers are phase and round.
#define ORVEX_SAMPLE_ANALYST_STAGES                                                                \
    {"analyst.fundamentals", "fundamentals", "analyst_report", 1, 1},                              \
        {"analyst.valuation", "valuation", "analyst_report", 1, 1},                                \
        {"analyst.sentiment", "sentiment", "analyst_report", 1, 1},                                \
        {"analyst.news_catalysts", "news_catalysts", "analyst_report", 1, 1},                      \
    {                                                                                              \
        "analyst.technical_market", "technical_market", "analyst_report", 1, 1                     \
    }

// Here each phase has its own round number, and after the analysts there is one stage per phase.
constexpr SampleResearchStagePlan kStagePlans[] {
    {"evidence", nullptr, "evidence_manifest", 0, 0},
    ORVEX_SAMPLE_ANALYST_STAGES,
    {"debate", "bull_researcher", "debate", 2, 2},
    {"research_chair", "research_chair", "research_chair", 3, 3},
    {"proposal", "portfolio_translator", "proposal", 4, 4},
    {"risk", "risk_officer", "risk", 5, 5},
    {"final_dossier", "final_synthesizer", "final_dossier", 6, 6},
};

// Phases must rise through the table without gaps, since a stage waits for the phase just before
// its own. The two sides of a debate round share a phase, so neither waits for the other. Other
// code finds stages by these exact keys: the debate and risk payloads refer to them, and
// publishedArtifactId() looks for "final_dossier" and "publish".
constexpr SampleResearchStagePlan kPublishedStagePlans[] {
    {"evidence", nullptr, "evidence_manifest", 0, 0},
    ORVEX_SAMPLE_ANALYST_STAGES,
    {"research.bull.1", "bull_researcher", "debate", 2, 1},
    {"research.bear.1", "bear_researcher", "debate", 2, 1},
    {"research.bull.2", "bull_researcher", "debate", 3, 2},
    {"research.bear.2", "bear_researcher", "debate", 3, 2},
    // After both rounds, so that stage lists sorted by round keep the ruling last.
    {"research.chair", "research_chair", "research_chair", 4, 3},
    {"proposal", "portfolio_translator", "proposal", 5, 1},
    {"risk.opportunity.1", "risk_opportunity", "risk", 6, 1},
    {"risk.conservative.1", "risk_conservative", "risk", 6, 1},
    {"risk.neutral.1", "risk_neutral", "risk", 6, 1},
    {"risk.opportunity.2", "risk_opportunity", "risk", 7, 2},
    {"risk.conservative.2", "risk_conservative", "risk", 7, 2},
    {"risk.neutral.2", "risk_neutral", "risk", 7, 2},
    {"final_dossier", "final_chair", "final_dossier", 8, 1},
    {"publish", "publisher", nullptr, 9, 1},
};
#undef ORVEX_SAMPLE_ANALYST_STAGES

// Charged per committed artifact and not per attempt: 11 artifacts come to 2'007'500
// micro-dollars, about 2.01 dollars.
constexpr qint64 kCostPerStageMicroUsd = 182'500;

// Clients get null for a missing value and never an empty string.
boost::json::value nullable(const QString &value)
{
    return value.isEmpty() ? boost::json::value(nullptr) : boost::json::value(jsonText(value));
}

// Only statuses that occur get a key; a status no stage has is absent, not 0.
boost::json::object stageCounts(const SampleResearchRun &run)
{
    boost::json::object counts;
    for (const boost::json::object &stage : run.stages) {
        const std::string status(stage.at("status").as_string());
        // The right side of an assignment is evaluated first since C++17, so contains() looks
        // before operator[] on the left inserts a null entry. Split into statements the other way
        // round, as_int64() would meet that null and throw.
        counts[status] = counts.contains(status) ? counts[status].as_int64() + 1 : 1;
    }
    return counts;
}

// A run that carries its own creation text has it sent as it stands, in place of the formatted
// time.
boost::json::value createdText(const SampleResearchRun &run)
{
    return boost::json::value(
        run.createdAtText ? jsonText(*run.createdAtText) : researchTime(run.createdAt));
}

qint64 attempts(const SampleResearchRun &run)
{
    qint64 total = 0;
    for (const boost::json::object &stage : run.stages)
        total += stage.at("attempt_count").as_int64();
    return total;
}

// What a finished sample run concluded: the final dossier's verdict once it exists.
std::pair<const char *, boost::json::value> verdict(const SampleResearchRun &run)
{
    // Has to come before the general "succeeded" case, which would otherwise report a
    // recommendation for a run that gave none.
    if (run.status == u"succeeded" && run.script == SampleResearchScript::abstained)
        return {"abstained", nullptr};
    if (run.status == u"succeeded")
        return {"valid", boost::json::string_view(sampleResearchRecommendation(run.script))};
    if (run.status == u"failed" || run.status == u"expired")
        return {"invalid", nullptr};
    // Shares its validity word with a run that finished without a view; only the run's status
    // tells the two apart.
    if (run.status == u"canceled")
        return {"abstained", nullptr};
    // Every status not named above, such as a queued or running one, counts as pending.
    return {"pending", nullptr};
}

// A null, as in "current_artifact_id" before anything is committed, becomes an empty string. The
// key itself must exist, because at() throws without it.
QString textAt(const boost::json::object &stage, const char *key)
{
    const boost::json::value &value = stage.at(key);
    return value.is_string() ? QString::fromStdString(std::string(value.as_string())) : QString();
}

// The final report once it is committed and, where the graph publishes it, published.
QString publishedArtifactId(const SampleResearchRun &run)
{
    // In a graph with a "publish" stage the id is held back until that stage has succeeded; in the
    // short graph, which has none, it appears as soon as the dossier stage has it. Empty means no
    // final report yet.
    QString finalId;
    for (const boost::json::object &stage : run.stages) {
        const QString key = textAt(stage, "node_key");
        if (key == u"final_dossier")
            finalId = textAt(stage, "current_artifact_id");
        else if (key == u"publish" && stage.at("status") != "succeeded")
            return {};
    }
    return finalId;
}

boost::json::object modelTarget(const char *provider, const char *model)
{
    return {{"provider", provider}, {"model", model}};
}

// The models each role asked for and got; the bull researcher's provider was busy, so it ran on
// its first approved fallback.
boost::json::object resolvedPlan(std::size_t stageCount)
{
    // Only the stage count depends on the run; the rest is the same for every run.
    boost::json::object plan {{"graph", "orvex-research-v1"}, {"stages", stageCount},
        {"default_model", "sample/analyst-large"}};
    for (const char *role : {"analyst", "research_chair", "risk_officer", "final_synthesizer"}) {
        plan[role] = {{"requested", modelTarget("northwind", "nw-large")},
            {"resolved", modelTarget("northwind", "nw-large")},
            {"approved_fallbacks", {modelTarget("kestrel", "k-pro")}}};
    }
    // The resolved model has to be one of the approved fallbacks below, or the plan would show a
    // switch nobody approved.
    plan["bull_researcher"] = {{"requested", modelTarget("kestrel", "k-pro")},
        {"resolved", modelTarget("northwind", "nw-large")},
        {"approved_fallbacks",
            {modelTarget("northwind", "nw-large"), modelTarget("northwind", "nw-medium")}}};
    return plan;
}

} // namespace

// The span views a static table, so callers may keep it for as long as the program runs.
std::span<const SampleResearchStagePlan> sampleResearchStagePlans()
{
    return kStagePlans;
}

std::span<const SampleResearchStagePlan> sampleResearchPublishedStagePlans()
{
    return kPublishedStagePlans;
}

// Converts to UTC before formatting, so the text ends in "Z" and has three digits of milliseconds
// even when they are zero.
std::string researchTime(const QDateTime &utc)
{
    return utc.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// The list row reads "preset", its "id" and "horizon" from here with at(), so removing one of them
// would make the run list throw. The budget cap is repeated as a fixed number in the accounting of
// researchRunJson(), and both have to change together.
boost::json::object sampleResearchConfig(const QString &symbol)
{
    return {{"symbol", jsonText(symbol)},
        {"horizon", {{"style", "investing"}, {"duration", 12}, {"unit", "months"}}},
        {"preset", {{"id", "balanced"}, {"version", "2026.11"}}},
        {"analysts",
            {"fundamentals", "valuation", "sentiment", "news_catalysts", "technical_market"}},
        {"role_overrides", boost::json::object {}}, {"budget_cap_micro_usd", 5'000'000},
        {"fallback_policy", "preset_fallbacks"},
        {"question",
            jsonText(
                QStringLiteral("Is %1 worth owning over the next twelve months?").arg(symbol))}};
}

// Creates one queued stage per plan. A stage's id depends on the run and the node key but not on
// the generation, unlike an artifact's id.
boost::json::array newSampleResearchStages(
    const QString &runId, const QDateTime &at, std::span<const SampleResearchStagePlan> plans)
{
    boost::json::array stages;
    // Collects the stage ids of each phase as the loop goes, so `plans` must list a phase
    // completely before the next one. Phase 0 looks up phase -1, finds nothing and starts without
    // prerequisites. In the longer graph the first debate turns wait for all five analysts, and
    // the second risk round waits for the three reviews of the first.
    QHash<int, boost::json::array> idsByPhase;
    for (const SampleResearchStagePlan &plan : plans) {
        const QString id
            = sampleResearchUuid(runId + QStringLiteral("/stage/") + QLatin1String(plan.nodeKey));
        boost::json::object stage {{"id", jsonText(id)}, {"node_key", plan.nodeKey},
            {"round", plan.round},
            {"mandatory", plan.phase != 1 || QLatin1String(plan.role) != u"technical_market"},
            {"prerequisites", idsByPhase.value(plan.phase - 1)}, {"status", "queued"},
            {"attempt_count", 0}, {"max_attempts", 3}, {"current_artifact_id", nullptr},
            {"last_error_category", nullptr}, {"updated_at", researchTime(at)}};
        // The evidence stage has no role, and its object then lacks the key instead of holding
        // null.
        if (plan.role)
            stage["role"] = plan.role;
        idsByPhase[plan.phase].emplace_back(jsonText(id));
        stages.emplace_back(std::move(stage));
    }
    return stages;
}

boost::json::object researchRunJson(const SampleResearchRun &run)
{
    const boost::json::object &config = run.config;
    // SHA-256 over the serialized text, so the order of the members counts: the same settings
    // written in another order give another hash.
    const QByteArray configHash = QCryptographicHash::hash(
        QByteArray::fromStdString(boost::json::serialize(config)), QCryptographicHash::Sha256)
                                      .toHex();
    boost::json::array artifactIds;
    for (const QString &id : run.artifactOrder)
        artifactIds.emplace_back(jsonText(id));
    const QString finalId = publishedArtifactId(run);
    // Grows with the number of artifacts; the 5'000'000 cap below is only reported and doesn't
    // limit this figure.
    const qint64 cost = qint64(run.artifactOrder.size()) * kCostPerStageMicroUsd;
    const auto [validity, recommendation] = verdict(run);
    // The evidence cutoff falls back to the creation time, and the deadline is 24 hours after it.
    // The cost is sent both as a number and as a decimal string. The lifetime limit of three
    // attempts per stage matches "max_attempts" in newSampleResearchStages().
    boost::json::object answer {{"id", jsonText(run.id)}, {"symbol", jsonText(run.symbol)},
        {"status", jsonText(run.status)}, {"input_mode", jsonText(run.inputMode)},
        {"validity_state", validity}, {"recommendation_status", recommendation},
        {"terminal_category", nullable(run.terminalCategory)}, {"config", config},
        {"config_hash", configHash.toStdString()},
        {"resolved_plan", resolvedPlan(run.stages.size())},
        {"versions",
            {{"catalog_revision", "catalog-2026-12-01"},
                {"price_snapshot_revision", "prices-2026-12-01"}, {"graph_version", "graph-v3"},
                {"prompt_bundle_version", "prompts-2026.11"}, {"preset_id", "balanced"},
                {"preset_version", "2026.11"}}},
        {"generation", run.generation}, {"revision", run.revision()},
        {"accounting",
            {{"budget_unlimited", false}, {"budget_policy_changed", false},
                {"effective_cap_micro_usd", 5'000'000}, {"actual_cost_micro_usd", cost},
                {"exact_actual_cost_micro_usd", std::to_string(cost)}, {"cost_unknown", false},
                {"quarantined", false}}},
        {"final_artifact_id", nullable(finalId)}, {"artifact_ids", std::move(artifactIds)},
        {"evidence_cutoff", researchTime(run.evidenceCutoff.value_or(run.createdAt))},
        {"deadline_at", researchTime(run.createdAt.addSecs(24 * 3600))},
        {"created_at", createdText(run)}, {"updated_at", researchTime(run.updatedAt)},
        {"completed_at",
            run.completedAt ? boost::json::value(researchTime(*run.completedAt))
                            : boost::json::value(nullptr)},
        {"stage_counts", stageCounts(run)}, {"lifetime_attempts", attempts(run)},
        {"max_lifetime_attempts", 3 * qint64(run.stages.size())}};
    // Left out for a run without a parent, whereas "completed_at" above is sent as null when
    // unset.
    if (run.parentRunId)
        answer["parent_run_id"] = jsonText(*run.parentRunId);
    return answer;
}

// Reduces the preset to its id but passes the horizon on whole. Creation time and cutoff follow
// the same rules as in the full run, so a row and its detail page agree.
boost::json::object researchRunSummaryJson(const SampleResearchRun &run)
{
    boost::json::object summary {{"id", jsonText(run.id)}, {"symbol", jsonText(run.symbol)},
        {"status", jsonText(run.status)}, {"preset", run.config.at("preset").at("id")},
        {"horizon", run.config.at("horizon")}, {"created_at", createdText(run)},
        {"input_mode", jsonText(run.inputMode)},
        {"evidence_cutoff", researchTime(run.evidenceCutoff.value_or(run.createdAt))},
        {"generation", run.generation}};
    if (run.parentRunId)
        summary["parent_run_id"] = jsonText(*run.parentRunId);
    return summary;
}

// Copies the stages, since the run keeps its own, and leaves them in plan order.
boost::json::object researchStagesJson(const SampleResearchRun &run)
{
    boost::json::array stages;
    for (const boost::json::object &stage : run.stages)
        stages.emplace_back(stage);
    return {{"run_id", jsonText(run.id)}, {"stages", std::move(stages)}};
}

} // namespace orvex::sample
