/*
 * Turns the server's JSON for a run's model calls into plain records, one page at a time. The page
 * reader walks the "calls" list and hands each element to the record reader, which looks members
 * up by key. Model names and token counts can arrive in two shapes, at the top level or inside a
 * nested object, so small helpers settle which one counts before anything is stored. Nothing is
 * formatted here: a missing number stays an empty optional and can be told apart from zero.
 */
#include "app/research/inspect/orvex_research_call_record.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using research::asObject;
using research::at;
using research::textOr;
using research::textOrNone;

namespace {

// The model named at `key`, else by the "model" member of the object at `targetKey`.
const json::Value *modelOf(
    const json::Object &object, std::string_view key, std::string_view targetKey)
{
    // The flat name is preferred: {"requested_target": {"model": "m1"}} yields "m1" only when
    // "requested_model" is not found.
    if (const json::Value *model = at(object, key))
        return model;
    return at(asObject(at(object, targetKey)), "model");
}

struct TokenCount {
    std::optional<qint64> count;
    std::optional<QString> exact;
};

// A top-level count wins over the usage object's; the exact text comes from the usage object.
TokenCount tokensOf(const json::Object &object, const json::Object &usage, std::string_view key)
{
    const json::Object &counted = asObject(at(usage, key));
    // The source is chosen by whether the top-level member is found, before it is converted, so a
    // found value that gives no integer does not fall back to the usage object. The exact text is
    // read separately, which means count and text may come from different places.
    const json::Value *count = at(object, key);
    return {research::asNullableInt(count ? count : at(counted, "tokens")),
        textOrNone(at(counted, "exact_tokens"))};
}

} // namespace

OrvexResearchCallRecord OrvexResearchCallRecord::fromJson(const json::Object &object)
{
    OrvexResearchCallRecord call;
    call.id = textOr(at(object, "id"));
    call.stageId = textOr(at(object, "stage_id"));
    call.attemptId = textOr(at(object, "attempt_id"));
    call.callKind = textOr(research::firstNonNull(object, {"call_kind", "invocation_kind"}));
    call.requestedModel = textOr(modelOf(object, "requested_model", "requested_target"));
    call.resolvedModel = textOr(modelOf(object, "resolved_model", "resolved_target"));
    // Unlike the two names above, this one may stay empty; the texts then show the resolved model
    // in its place.
    call.actualModel = textOrNone(modelOf(object, "actual_model", "actual_target"));
    call.fallbackReason = textOrNone(at(object, "fallback_reason"));
    call.status = textOr(at(object, "status"));
    const json::Object &usage = asObject(at(object, "usage"));
    const TokenCount input = tokensOf(object, usage, "input_tokens");
    call.inputTokens = input.count;
    call.exactInputTokens = input.exact;
    const TokenCount output = tokensOf(object, usage, "output_tokens");
    call.outputTokens = output.count;
    call.exactOutputTokens = output.exact;
    const TokenCount reasoning = tokensOf(object, usage, "reasoning_tokens");
    call.reasoningTokens = reasoning.count;
    call.exactReasoningTokens = reasoning.exact;
    const TokenCount cached = tokensOf(object, usage, "cached_input_tokens");
    call.cachedInputTokens = cached.count;
    call.exactCachedInputTokens = cached.exact;
    call.estimatedCostMicroUsd = research::asNullableInt(at(object, "estimated_cost_micro_usd"));
    call.exactEstimatedCostMicroUsd = textOrNone(at(object, "exact_estimated_cost_micro_usd"));
    call.actualCostMicroUsd = research::asNullableInt(at(object, "actual_cost_micro_usd"));
    call.exactActualCostMicroUsd = textOrNone(at(object, "exact_actual_cost_micro_usd"));
    call.costUnknown = research::booleanOr(at(object, "cost_unknown"), false);
    call.accountingQuarantined = research::booleanOr(at(object, "accounting_quarantined"), false);
    call.durationMs = research::asNullableInt(at(object, "duration_ms"));
    return call;
}

OrvexResearchCallPage OrvexResearchCallPage::fromJson(const json::Object &object)
{
    OrvexResearchCallPage page;
    // One record is appended per element, in the server's order and without a check for repeated
    // ids.
    for (const json::Value &element : research::asList(at(object, "calls")))
        page.calls.append(OrvexResearchCallRecord::fromJson(asObject(&element)));
    page.nextCursor = textOrNone(at(object, "next_cursor"));
    return page;
}

} // namespace orvex
