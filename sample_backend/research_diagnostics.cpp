/*
 * Makes up the diagnostics and the model call ledger of a sample run from the run's own status and
 * stages, with no randomness, so the same run state gives the same answer again. The status picks
 * the texts and failures, while the stages supply the rows of the stage and attempt lists.
 * callCount sets the length of the ledger and also feeds the spend figures and the reported total,
 * which keeps these in step. Single calls are built on demand from their index, and its last digit
 * selects the special cases.
 */
#include "sample_backend/research_diagnostics.h"

#include "sample_backend/research_run_json.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_market_data.h"

namespace orvex::sample {

namespace {

// At the default page size of 50 this takes 22 pages to read.
constexpr int kSucceededCallCount = 1100;
// Used both for the calls shown in a stage row and for callCount, which must agree while a run has
// not succeeded.
constexpr int kCallsPerStage = 2;
// Calls whose index ends in these digits: a fallback, a repair, an unknown cost, a call without
// an estimate or a duration.
constexpr int kFallbackDigit = 3;
constexpr int kRepairDigit = 5;
constexpr int kUnknownCostDigit = 6;
// This digit and the next change nothing but the call_kind of a call.
constexpr int kToolRetryDigit = 7;
constexpr int kContinuationDigit = 8;
constexpr int kNoEstimateDigit = 9;
// Far beyond the range of a 64-bit integer, so it travels as text beside a null number.
const char *const kThirtyDigitTokens = "123456789012345678901234567890";

// The view points into the object's own string, so the object must stay alive and unchanged while
// it is used. A missing key and a value that is not a string both read as empty.
std::string_view textAt(const boost::json::object &object, std::string_view key)
{
    const boost::json::value *value = object.if_contains(key);
    return value && value->is_string() ? std::string_view(value->as_string()) : std::string_view();
}

bool started(const boost::json::object &stage)
{
    // Whatever is not "queued" counts as started, including a stage whose status is missing.
    return textAt(stage, "status") != "queued";
}

// The balanced preset's model for a stage.
const char *modelOf(std::string_view node)
{
    // The evidence stage makes no model calls; callCount and stagesJson leave it out of their
    // counts too.
    if (node == "evidence")
        return "-";
    if (node.starts_with("analyst."))
        return "northwind/nw-medium";
    if (node == "debate")
        return "kestrel/k-pro";
    return "northwind/nw-large";
}

// Turns the run's status into the state name that activityJson matches on, so the two sets of
// names must be changed together. A status not listed here, such as succeeded or failed, ends up
// as finished.
QString activityStateOf(const SampleResearchRun &run)
{
    if (run.status == u"running")
        return QStringLiteral("active");
    if (run.status == u"queued")
        return QStringLiteral("waiting");
    if (run.status == u"canceling")
        return QStringLiteral("stalled");
    if (run.status == u"expired")
        return QStringLiteral("lease_expired");
    return QStringLiteral("finished");
}

boost::json::object activityJson(const QString &state)
{
    // These defaults are also the full answer for a finished run, which matches none of the
    // branches below.
    boost::json::object activity {{"state", jsonText(state)}, {"waiting_seconds", nullptr},
        {"observation", ""}, {"worker_health", "unknown"}, {"worker_health_note", ""}};
    if (state == u"active") {
        activity["observation"] = "The last stage committed its artifact 40 s ago.";
    } else if (state == u"waiting") {
        activity["waiting_seconds"] = 185;
        activity["observation"] = "No worker has claimed the first stage yet.";
    } else if (state == u"stalled") {
        activity["waiting_seconds"] = 1260;
        activity["observation"] = "The cancellation was asked for but no stage has stopped yet.";
        activity["worker_health_note"] = "Workers report through a channel this run cannot read.";
    } else if (state == u"lease_expired") {
        activity["observation"] = "The evidence stage's claim ran out before it committed.";
    }
    return activity;
}

boost::json::object readinessJson(const SampleResearchRun &run, const QString &state)
{
    boost::json::array reasons;
    std::string summary = "The dossier is complete and its claims passed validation.";
    // The order of the tests matters: failed and queued get their own texts before the general
    // tests for runs that are still going or ended without success. A succeeded run passes through
    // them all and keeps the first summary.
    if (run.status == u"failed") {
        summary = "The run failed before every analyst committed.";
        reasons.push_back({{"code", "provider_timeout"}, {"known", true},
            {"explanation", "A model provider did not answer within its time limit."}});
        // A reason that is marked as not known has no explanation, so its code is all a reader has
        // to show.
        reasons.push_back({{"code", "lineage_gap_v3"}, {"known", false}, {"explanation", ""}});
    } else if (run.status == u"queued") {
        summary = "The run is queued and has not started a stage.";
        reasons.push_back({{"code", "awaiting_worker"}, {"known", true},
            {"explanation", "Runs are started in the order they were asked for."}});
    } else if (!run.terminal()) {
        summary = "The run is still in progress; no dossier is ready yet.";
    } else if (run.status != u"succeeded") {
        summary = "The run stopped without a dossier.";
    }
    return {
        {"summary", summary}, {"reasons", std::move(reasons)}, {"activity", activityJson(state)}};
}

boost::json::array stagesJson(const SampleResearchRun &run)
{
    boost::json::array stages;
    int index = 0;
    for (const boost::json::object &stage : run.stages) {
        const std::string_view node = textAt(stage, "node_key");
        const bool began = started(stage);
        // The elapsed time grows by 7 s a stage: a started stage at index 2 gets 45,000 + 2 ×
        // 7,000 = 59,000 ms, and a queued one 0. Missing attempt fields fall back to 0 of 3. The
        // expired claim is put on the first stage of an expired run.
        stages.push_back({{"node", node}, {"status", textAt(stage, "status")},
            {"attempts", stage.contains("attempt_count") ? stage.at("attempt_count") : 0},
            {"max_attempts", stage.contains("max_attempts") ? stage.at("max_attempts") : 3},
            {"model", modelOf(node)}, {"elapsed_ms", began ? 45'000 + index * 7'000 : 0},
            {"calls", began && node != "evidence" ? kCallsPerStage : 0},
            {"lease_expired", run.status == u"expired" && index == 0}, {"error_category", nullptr},
            {"has_artifact", textAt(stage, "status") == "succeeded"}});
        ++index;
    }
    return stages;
}

boost::json::array failuresJson(const SampleResearchRun &run)
{
    // An expired run fails in its evidence stage, in line with the expired claim in stagesJson. A
    // failed run gets one known category and one unknown category without stages; other runs get
    // an empty list.
    if (run.status == u"expired") {
        return {
            boost::json::object {{"category", "timeout"}, {"known", true}, {"stages", {"evidence"}},
                {"explanation", "The run passed its time limit before the evidence was frozen."}}};
    }
    if (run.status != u"failed")
        return {};
    return {boost::json::object {{"category", "provider_timeout"}, {"known", true},
                {"stages", {"analyst.valuation", "analyst.sentiment"}},
                {"explanation",
                    "The model provider stopped answering; both analysts used up their attempts."}},
        boost::json::object {{"category", "shadow_quota_exhausted"}, {"known", false},
            {"stages", boost::json::array {}}, {"explanation", ""}}};
}

boost::json::object attemptsJson(const SampleResearchRun &run)
{
    boost::json::array items;
    const bool failed = run.status == u"failed";
    int index = 0;
    for (const boost::json::object &stage : run.stages) {
        const std::string_view node = textAt(stage, "node_key");
        if (!started(stage))
            continue;
        // The valuation analyst of a failed run gets two rows, the first naming why it was retried
        // and the second without a duration. Other started stages get one row.
        if (failed && node == "analyst.valuation") {
            items.push_back({{"stage", node}, {"number", 1}, {"status", "failed"},
                {"elapsed_ms", 120'000}, {"retry_reason", "provider_timeout"}});
            items.push_back({{"stage", node}, {"number", 2}, {"status", "failed"},
                {"elapsed_ms", nullptr}, {"retry_reason", nullptr}});
        } else {
            items.push_back({{"stage", node}, {"number", 1}, {"status", textAt(stage, "status")},
                {"elapsed_ms", 45'000 + index * 7'000}, {"retry_reason", nullptr}});
        }
        // Queued stages are skipped before this point and do not advance the index, so the
        // durations match those of stagesJson as long as no queued stage comes before a started
        // one.
        ++index;
    }
    return {{"items", std::move(items)}, {"truncated", failed}};
}

boost::json::object spendJson(const SampleResearchRun &run)
{
    // For 1,100 calls the actual cost is 1,100 × 1,725 = 1,897,500 micro-USD, with 110 calls
    // failed, 990 succeeded and 110 of unknown cost. The worst case of 4,400,000 stays under the
    // cap of 5,000,000. Fewer than ten calls give no failed ones, because the division drops the
    // remainder. With no calls the costs are null instead of zero, which tells "nothing spent yet"
    // from a real amount.
    const int calls = SampleResearchInspect::callCount(run);
    const int unknown = run.status == u"failed" ? 3 : calls / 10;
    const bool failed = run.status == u"failed";
    return {{"budget_unlimited", run.status == u"queued"}, {"budget_policy_changed", failed},
        {"cap_micro_usd", run.status == u"queued" ? boost::json::value(nullptr) : 5'000'000},
        {"reserved_micro_usd", run.terminal() ? 0 : 1'250'000},
        {"actual_micro_usd", calls == 0 ? boost::json::value(nullptr) : calls * 1'725},
        {"exact_actual_micro_usd",
            calls == 0 ? boost::json::value(nullptr)
                       : boost::json::value(std::to_string(calls * 1'725))},
        {"cost_unknown", unknown > 0}, {"accounting_quarantined", failed},
        {"no_paid_call", calls == 0}, {"calls", calls}, {"calls_succeeded", calls - calls / 10},
        {"calls_failed", calls / 10}, {"calls_in_flight", run.terminal() ? 0 : 1},
        {"calls_unknown_cost", unknown},
        {"worst_case_all_calls_micro_usd",
            calls == 0 ? boost::json::value(nullptr) : calls * 4'000},
        {"retained_micro_usd", 0}};
}

boost::json::object sizingJson(const SampleResearchRun &run)
{
    // Nothing is sized before a run starts, so a queued run reports sizing as unavailable with no
    // roles.
    if (run.status == u"queued")
        return {{"available", false}, {"note", ""}, {"roles", boost::json::array {}}};
    boost::json::array roles {
        boost::json::object {{"node", "analyst.fundamentals"}, {"need_tokens", 48'200},
            {"ceiling_tokens", 200'000}, {"verdict", "fits"}, {"reason", nullptr}},
        boost::json::object {{"node", "analyst.valuation"}, {"need_tokens", 61'000},
            {"ceiling_tokens", 200'000}, {"verdict", "fits"}, {"reason", nullptr}},
        boost::json::object {{"node", "research_chair"}, {"need_tokens", nullptr},
            {"ceiling_tokens", 200'000}, {"verdict", "unknown"},
            {"reason", "Evidence packets were not measured for this role."}}};
    // A failed run adds a role that does not fit: it needs 131,500 tokens against a ceiling of
    // 100,000.
    if (run.status == u"failed") {
        roles.push_back({{"node", "analyst.sentiment"}, {"need_tokens", 131'500},
            {"ceiling_tokens", 100'000}, {"verdict", "over_ceiling"},
            {"reason", "Trim the news window or choose a model with a larger context."}});
    }
    return {{"available", true}, {"note", "Sizes are measured from the frozen evidence packets."},
        {"roles", std::move(roles)}};
}

} // namespace

SampleResearchInspect::SampleResearchInspect(QObject *parent) : QObject(parent)
{
}

SampleResearchInspect &SampleResearchInspect::of(SampleBackend &backend)
{
    // The object is a child of the backend and is found again on later calls, so faults set for a
    // run last from one request to the next.
    if (auto *inspect
        = backend.findChild<SampleResearchInspect *>(QString(), Qt::FindDirectChildrenOnly))
        return *inspect;
    return *new SampleResearchInspect(&backend);
}

int SampleResearchInspect::callCount(const SampleResearchRun &run)
{
    // A succeeded run has a fixed count whatever its stages say. Otherwise the count follows
    // progress: evidence and three analysts started gives 3 × 2 = 6 calls, and a run with every
    // stage queued gives 0.
    if (run.status == u"succeeded")
        return kSucceededCallCount;
    int count = 0;
    for (const boost::json::object &stage : run.stages) {
        if (started(stage) && textAt(stage, "node_key") != "evidence")
            count += kCallsPerStage;
    }
    return count;
}

// Builds a plain successful call from the index and then patches it for the special cases. The
// index is not checked, so callers must keep it from 0 to below callCount. The run must have
// either no stages or at least eleven, because positions 1 to 10 are read.
boost::json::object SampleResearchInspect::callJson(const SampleResearchRun &run, int index)
{
    // The second page starts with the first page's last call again.
    const int idIndex = index == kDefaultPageSize ? index - 1 : index;
    // The same digit picks the stage, so a special case falls on the same stage each time: calls
    // 3, 13 and 23 are fallbacks of stages[4].
    const int digit = index % 10;
    const QString prefix = run.id + QStringLiteral("/call/");
    const std::string_view stageNode
        = run.stages.isEmpty() ? "evidence" : textAt(run.stages[1 + index % 10], "node_key");
    const char *model = modelOf(stageNode);
    // Call 12 has 1,084 input and 312 output tokens, 512 of the input cached, an estimate of 1,536
    // and an actual cost of 1,436 micro-USD. Call 50 shares the id of call 49 whatever page size
    // is asked for, but keeps its own attempt id.
    boost::json::object call {
        {"id", jsonText(sampleResearchUuid(prefix + QString::number(idIndex)))},
        {"stage_id",
            run.stages.isEmpty() ? boost::json::value("") : run.stages[1 + index % 10].at("id")},
        {"attempt_id",
            jsonText(sampleResearchUuid(prefix + QString::number(index) + QStringLiteral("/a")))},
        {"call_kind", "primary"}, {"requested_model", model}, {"resolved_model", model},
        {"actual_model", model}, {"fallback_reason", nullptr},
        {"status", digit == kRepairDigit ? "failed" : "succeeded"},
        {"input_tokens", 1'000 + index * 7}, {"cached_input_tokens", index % 4 == 0 ? 512 : 0},
        {"usage",
            {{"output_tokens", {{"tokens", 300 + index}, {"exact_tokens", nullptr}}},
                {"reasoning_tokens", {{"tokens", index % 2 ? boost::json::value(nullptr) : 64}}}}},
        {"role", "analyst"}, {"created_at", researchTime(run.createdAt.addSecs(index))},
        {"estimated_cost_micro_usd", 1'500 + index * 3},
        {"exact_estimated_cost_micro_usd", std::to_string(1'500 + index * 3)},
        {"actual_cost_micro_usd", 1'400 + index * 3},
        {"exact_actual_cost_micro_usd", std::to_string(1'400 + index * 3)}, {"cost_unknown", false},
        {"accounting_quarantined", index % 25 == 11}, {"duration_ms", 800 + index}};
    // The first call moves its input count from the flat field into "usage", where the number is
    // null and the exact text holds the value. This needs "usage" to be an object already, as
    // built above.
    if (index == 0) {
        call.erase("input_tokens");
        call["usage"].as_object()["input_tokens"]
            = {{"tokens", nullptr}, {"exact_tokens", kThirtyDigitTokens}};
    }
    switch (digit) {
    case kFallbackDigit:
        call["call_kind"] = "fallback";
        call["requested_model"] = "kestrel/k-pro";
        call["resolved_model"] = "kestrel/k-pro";
        // With actual_model null, the model that answered can be read from actual_target alone.
        call["actual_model"] = nullptr;
        call["actual_target"] = {{"model", "kestrel/k-flash"}};
        call["fallback_reason"] = "The requested model was over capacity.";
        break;
    case kRepairDigit:
        call["call_kind"] = "repair";
        break;
    case kUnknownCostDigit:
        // The flag, the number and its exact text change together, while the estimate stays.
        call["cost_unknown"] = true;
        call["actual_cost_micro_usd"] = nullptr;
        call["exact_actual_cost_micro_usd"] = nullptr;
        break;
    case kToolRetryDigit:
        call["call_kind"] = "tool_call_retry";
        break;
    case kContinuationDigit:
        call["call_kind"] = "continuation";
        break;
    case kNoEstimateDigit:
        // These keys are removed, not set to null, so readers meet absent fields as well as null
        // ones.
        call.erase("estimated_cost_micro_usd");
        call.erase("exact_estimated_cost_micro_usd");
        call.erase("duration_ms");
        break;
    default:
        break;
    }
    return call;
}

boost::json::object SampleResearchInspect::diagnosticsJson(const SampleResearchRun &run)
{
    const QString state = activityStateOf(run);
    // The call list is left empty although the total is given, since the calls themselves are read
    // page by page through callJson.
    return {{"version", 1}, {"run", {{"id", jsonText(run.id)}, {"status", jsonText(run.status)}}},
        {"readiness", readinessJson(run, state)}, {"stages", stagesJson(run)},
        {"failures", failuresJson(run)}, {"attempts", attemptsJson(run)}, {"spend", spendJson(run)},
        {"input_vs_ceiling", sizingJson(run)},
        {"calls",
            {{"total", callCount(run)}, {"truncated", false}, {"items", boost::json::array {}}}}};
}

} // namespace orvex::sample

#include "moc_research_diagnostics.cpp"
