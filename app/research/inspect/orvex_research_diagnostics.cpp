/*
 * Reads the diagnostics answer into plain structs, one fromJson for each kind of JSON object. The
 * report's fromJson starts the descent and hands each nested object to the reader of its type,
 * while arrays go through recordsAt. Values are taken one key at a time through the shared
 * research readers, which give either a plain value or an optional one. Where a text also has an
 * enum, both are stored, so the text as sent is still there for display.
 */
#include "app/research/inspect/orvex_research_diagnostics.h"

#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_wire_enum.h"

namespace orvex {

using research::asInt;
using research::asNullableInt;
using research::asObject;
using research::at;
using research::textOr;
using research::textOrNone;

namespace {

// False is the fallback given to booleanOr, so a flag falls back to its cautious or quiet side: a
// code counts as unrecognised, sizing as unavailable, a lease as not expired.
bool strictBoolean(const json::Object &object, std::string_view key)
{
    return research::booleanOr(at(object, key), false);
}

// Every element of the array under `key` parsed in order; one that is not an object gives an
// entry of defaults.
template<typename Record>
QList<Record> recordsAt(const json::Object &object, std::string_view key)
{
    QList<Record> records;
    // No element is skipped: an array of two objects and a number gives three records, the last
    // one made of defaults. asObject takes a pointer, as at() returns, hence the address of the
    // element.
    for (const json::Value &element : research::asList(at(object, key)))
        records.append(Record::fromJson(asObject(&element)));
    return records;
}

} // namespace

OrvexResearchDiagnosticsRun OrvexResearchDiagnosticsRun::fromJson(const json::Object &object)
{
    // The id is what the inspect controller compares with the run it asked about.
    return {textOr(at(object, "id"))};
}

OrvexResearchDiagnosticsReason OrvexResearchDiagnosticsReason::fromJson(const json::Object &object)
{
    // The values fill the members in the order they are declared. Swapping the two texts, here or
    // in the struct, would still compile and put each in the wrong place.
    return {textOr(at(object, "code")), strictBoolean(object, "known"),
        textOr(at(object, "explanation"))};
}

OrvexResearchDiagnosticsActivity OrvexResearchDiagnosticsActivity::fromJson(
    const json::Object &object)
{
    // Three of the four members are texts, so the compiler would not notice a changed order here
    // either.
    return {textOr(at(object, "state")), asNullableInt(at(object, "waiting_seconds")),
        textOr(at(object, "observation")), textOr(at(object, "worker_health_note"))};
}

OrvexResearchDiagnosticsReadiness OrvexResearchDiagnosticsReadiness::fromJson(
    const json::Object &object)
{
    // Reasons come from an array, whereas the activity is a single nested object.
    return {textOr(at(object, "summary")),
        recordsAt<OrvexResearchDiagnosticsReason>(object, "reasons"),
        OrvexResearchDiagnosticsActivity::fromJson(asObject(at(object, "activity")))};
}

OrvexResearchDiagnosticsStage OrvexResearchDiagnosticsStage::fromJson(const json::Object &object)
{
    // Filled member by member because each enum is read from the text stored just before it.
    OrvexResearchDiagnosticsStage stage;
    stage.nodeText = textOr(at(object, "node"));
    stage.node = research::fromWire<OrvexResearchNodeKey>(stage.nodeText);
    stage.statusText = textOr(at(object, "status"));
    stage.status = research::fromWire<OrvexResearchStageStatus>(stage.statusText);
    // The counters and the elapsed time of a stage are plain integers, so a missing number cannot
    // be told from a reported one afterwards.
    stage.attempts = asInt(at(object, "attempts"));
    stage.maxAttempts = asInt(at(object, "max_attempts"));
    stage.model = textOr(at(object, "model"));
    stage.elapsedMs = asInt(at(object, "elapsed_ms"));
    stage.calls = asInt(at(object, "calls"));
    stage.leaseExpired = strictBoolean(object, "lease_expired");
    return stage;
}

OrvexResearchDiagnosticsFailure OrvexResearchDiagnosticsFailure::fromJson(
    const json::Object &object)
{
    // The stages stay wire texts here; the failures section turns them into node labels when it
    // draws them.
    return {textOr(at(object, "category")), strictBoolean(object, "known"),
        research::asStringList(at(object, "stages")), textOr(at(object, "explanation"))};
}

OrvexResearchDiagnosticsAttempt OrvexResearchDiagnosticsAttempt::fromJson(
    const json::Object &object)
{
    OrvexResearchDiagnosticsAttempt attempt;
    attempt.stageText = textOr(at(object, "stage"));
    // The key is "stage", yet its value is read with the same node enum as the "node" of a stage,
    // so attempts and stages can be labelled alike.
    attempt.node = research::fromWire<OrvexResearchNodeKey>(attempt.stageText);
    attempt.number = asInt(at(object, "number"));
    attempt.status = textOr(at(object, "status"));
    // Optional, unlike the elapsed time of a stage: an attempt without a time stays distinct from
    // one that took 0 ms.
    attempt.elapsedMs = asNullableInt(at(object, "elapsed_ms"));
    attempt.retryReason = textOrNone(at(object, "retry_reason"));
    return attempt;
}

OrvexResearchDiagnosticsAttemptSection OrvexResearchDiagnosticsAttemptSection::fromJson(
    const json::Object &object)
{
    // The attempts arrive as an object around the array, which leaves room for the truncated flag
    // beside the items.
    return {recordsAt<OrvexResearchDiagnosticsAttempt>(object, "items"),
        strictBoolean(object, "truncated")};
}

OrvexResearchDiagnosticsSpend OrvexResearchDiagnosticsSpend::fromJson(const json::Object &object)
{
    OrvexResearchDiagnosticsSpend spend;
    spend.budgetUnlimited = strictBoolean(object, "budget_unlimited");
    spend.budgetPolicyChanged = strictBoolean(object, "budget_policy_changed");
    // Amounts are optional so that an absent one is not taken for zero micro-USD.
    spend.capMicroUsd = asNullableInt(at(object, "cap_micro_usd"));
    spend.reservedMicroUsd = asNullableInt(at(object, "reserved_micro_usd"));
    spend.actualMicroUsd = asNullableInt(at(object, "actual_micro_usd"));
    // Read as text, so the exact amount goes through no number conversion; the integer above is a
    // separate key.
    spend.exactActualMicroUsd = textOrNone(at(object, "exact_actual_micro_usd"));
    spend.costUnknown = strictBoolean(object, "cost_unknown");
    spend.accountingQuarantined = strictBoolean(object, "accounting_quarantined");
    spend.noPaidCall = strictBoolean(object, "no_paid_call");
    // Call counts are plain integers, unlike the amounts around them.
    spend.calls = asInt(at(object, "calls"));
    spend.callsSucceeded = asInt(at(object, "calls_succeeded"));
    spend.callsFailed = asInt(at(object, "calls_failed"));
    spend.callsInFlight = asInt(at(object, "calls_in_flight"));
    spend.callsUnknownCost = asInt(at(object, "calls_unknown_cost"));
    spend.worstCaseAllCallsMicroUsd = asNullableInt(at(object, "worst_case_all_calls_micro_usd"));
    return spend;
}

OrvexResearchDiagnosticsRoleFit OrvexResearchDiagnosticsRoleFit::fromJson(
    const json::Object &object)
{
    OrvexResearchDiagnosticsRoleFit fit;
    fit.nodeText = textOr(at(object, "node"));
    fit.node = research::fromWire<OrvexResearchNodeKey>(fit.nodeText);
    // The need may be absent while the ceiling is a plain integer, so code comparing the two has
    // to check the need first.
    fit.needTokens = asNullableInt(at(object, "need_tokens"));
    fit.ceilingTokens = asInt(at(object, "ceiling_tokens"));
    fit.verdict = textOr(at(object, "verdict"));
    fit.reason = textOrNone(at(object, "reason"));
    return fit;
}

OrvexResearchDiagnosticsSizing OrvexResearchDiagnosticsSizing::fromJson(const json::Object &object)
{
    return {strictBoolean(object, "available"), textOr(at(object, "note")),
        recordsAt<OrvexResearchDiagnosticsRoleFit>(object, "roles")};
}

OrvexResearchDiagnosticsReport OrvexResearchDiagnosticsReport::fromJson(const json::Object &object)
{
    // The order follows the members of the report. Run, readiness, attempts, spend and sizing are
    // nested objects; stages and failures are bare arrays. The sizing part travels under the key
    // "input_vs_ceiling".
    return {OrvexResearchDiagnosticsRun::fromJson(asObject(at(object, "run"))),
        OrvexResearchDiagnosticsReadiness::fromJson(asObject(at(object, "readiness"))),
        recordsAt<OrvexResearchDiagnosticsStage>(object, "stages"),
        recordsAt<OrvexResearchDiagnosticsFailure>(object, "failures"),
        OrvexResearchDiagnosticsAttemptSection::fromJson(asObject(at(object, "attempts"))),
        OrvexResearchDiagnosticsSpend::fromJson(asObject(at(object, "spend"))),
        OrvexResearchDiagnosticsSizing::fromJson(asObject(at(object, "input_vs_ceiling")))};
}

} // namespace orvex
