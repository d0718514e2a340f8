/*
 * Reads the server's answers about planning and creating a run, and writes the body that creates
 * one. A preflight value may stand at the top level of the answer or, sometimes under another
 * name, inside "resolution"; the top level wins. Roles work alike: a "roles" array is read as it
 * stands, otherwise each role is pieced together from "model_plan" and "call_bounds" and goes
 * through the same role reader.
 */
#include "app/research/orvex_research_preflight.h"

#include "app/research/orvex_research_catalog.h"
#include "app/research/orvex_research_json.h"

namespace orvex {

using research::asInt;
using research::asObject;
using research::at;
using research::firstNonNull;
using research::textOr;

namespace {

// A later member replaces an earlier one of the same name.
void mergeInto(json::Object &target, const json::Object &source)
{
    // The merge is shallow: if both objects have "settings", the source's replaces the target's as
    // a whole.
    for (const auto &member : source)
        target[member.key()] = member.value();
}

// An array under "roles" is final even when empty. The model plan is used only if "roles" is
// missing or is not an array.
QList<OrvexResearchResolvedRole> resolvedRolesOf(
    const json::Object &answer, const json::Object &resolution)
{
    QList<OrvexResearchResolvedRole> roles;
    if (const json::Value *listed = at(answer, "roles"); listed && listed->is_array()) {
        for (const json::Value &element : listed->get_array())
            roles.append(OrvexResearchResolvedRole::fromJson(asObject(&element)));
        return roles;
    }
    const json::Object &bounds = asObject(at(answer, "call_bounds"));
    for (const auto &entry : asObject(at(resolution, "model_plan"))) {
        // The order of the merges sets the precedence: the plan's key names the role, the plan
        // entry may override that, and the call bounds override both. With {"r1":
        // {"primary_model": "m1", "max_output_tokens": 4000}} in the plan and {"r1":
        // {"max_output_tokens": 2000}} in the bounds, role "r1" keeps model "m1" and gets 2000
        // output tokens.
        json::Object merged {{"role", entry.key()}};
        mergeInto(merged, asObject(&entry.value()));
        mergeInto(merged, asObject(at(bounds, entry.key())));
        roles.append(OrvexResearchResolvedRole::fromJson(merged));
    }
    return roles;
}

// Keeps every key but makes each value an object, so a reader can look inside an entry without
// checking its type: {"a": 3} becomes {"a": {}}.
json::Object objectsOnly(const json::Object &object)
{
    json::Object copy;
    for (const auto &entry : object)
        copy[entry.key()] = asObject(&entry.value());
    return copy;
}

} // namespace

OrvexResearchBudgetEstimate OrvexResearchBudgetEstimate::fromJson(const json::Object &object)
{
    OrvexResearchBudgetEstimate budget;
    budget.budgetUnlimited = json::isTrue(object, "budget_unlimited");
    budget.effectiveCapMicroUsd = asInt(at(object, "effective_cap_micro_usd"));
    budget.firstCallMicroUsd
        = asInt(firstNonNull(object, {"first_call_micro_usd", "minimum_call_micro_usd"}));
    budget.initialPassMicroUsd
        = asInt(firstNonNull(object, {"initial_pass_micro_usd", "estimated_micro_usd"}));
    return budget;
}

OrvexResearchInstrumentDecision OrvexResearchInstrumentDecision::fromJson(
    const json::Object &object, bool supportedFallback)
{
    return {research::booleanOr(at(object, "supported"), supportedFallback),
        textOr(at(object, "reason"))};
}

OrvexResearchResolvedRole OrvexResearchResolvedRole::fromJson(const json::Object &object)
{
    const json::Object &resolved = asObject(at(object, "resolved"));
    const json::Object &requested = asObject(at(object, "requested"));
    const json::Object &settings = asObject(at(object, "settings"));
    OrvexResearchResolvedRole role;
    role.roleText = textOr(at(object, "role"));
    role.role = research::fromWire<OrvexResearchRoleId>(role.roleText);
    // The model is looked up in three places: the role itself, what was resolved, then what was
    // requested. The test is for presence, not content, so an empty "primary_model" ends the
    // search and gives an empty name.
    const json::Value *primary = at(object, "primary_model");
    if (!primary)
        primary = at(resolved, "model");
    if (!primary)
        primary = at(requested, "model");
    role.primaryModel = textOr(primary);
    role.fallbackModels = research::fallbackTargets(object);
    // Takes a bound from the role itself, else from its settings, where the name may differ.
    // Without "max_input_tokens", settings of {"context_tokens": 32000} give 32000; an explicit 0
    // on the role is kept and the setting is not used.
    const auto orSetting = [&](std::string_view key, std::string_view setting) {
        const json::Value *value = at(object, key);
        return asInt(value ? value : at(settings, setting));
    };
    role.maxInputTokens = orSetting("max_input_tokens", "context_tokens");
    role.maxOutputTokens = orSetting("max_output_tokens", "max_output_tokens");
    role.maxReasoningTokens = orSetting("max_reasoning_tokens", "reasoning_max_tokens");
    role.stageTimeoutSeconds
        = research::timeoutSeconds(at(object, "stage_timeout_seconds"), at(settings, "timeout_ms"));
    // Both costs fall back to the same key: if "primary_micro_usd" is 1200 and the specific keys
    // are missing, the first attempt and the worst case are both 1200.
    role.firstAttemptMicroUsd
        = asInt(firstNonNull(object, {"first_attempt_micro_usd", "primary_micro_usd"}));
    role.stageWorstCaseMicroUsd
        = asInt(firstNonNull(object, {"stage_worst_case_micro_usd", "primary_micro_usd"}));
    return role;
}

OrvexResearchPreflightPreview OrvexResearchPreflightPreview::fromJson(const json::Object &object)
{
    const json::Object &resolution = asObject(at(object, "resolution"));
    OrvexResearchPreflightPreview preview;
    preview.ready = json::isTrue(object, "ready");
    preview.reasonText = research::textOrNone(at(object, "reason"));
    // Keeps the pair in step: `reason` is set exactly when `reasonText` is.
    if (preview.reasonText)
        preview.reason = research::fromWire<OrvexResearchPreflightReason>(*preview.reasonText);
    preview.reasonTexts = research::asStringList(at(object, "reasons"));
    // Entry i of `reasons` belongs to entry i of `reasonTexts`, so the two lists must be filled
    // together. std::as_const keeps the loop from detaching the Qt list.
    for (const QString &text : std::as_const(preview.reasonTexts))
        preview.reasons.append(research::fromWire<OrvexResearchPreflightReason>(text));
    preview.preflightRevision = research::textOrNone(at(object, "preflight_revision"));
    // Returns a pointer into the answer, or null when neither place has the value. An answer with
    // only {"resolution": {"hash": "h1"}} yields the config hash "h1".
    const auto orResolution
        = [&](std::string_view key, const json::Object &inner, std::string_view innerKey) {
              const json::Value *value = at(object, key);
              return value ? value : at(inner, innerKey);
          };
    preview.configHash = textOr(orResolution("config_hash", resolution, "hash"));
    preview.config = OrvexResearchRunConfig::fromJson(asObject(at(object, "config")));
    // Without a boolean "supported" the instrument counts as supported exactly when the preflight
    // is ready, so `ready` must be read before this.
    preview.instrument = OrvexResearchInstrumentDecision::fromJson(
        asObject(at(object, "instrument")), preview.ready);
    preview.catalogRevision
        = textOr(orResolution("catalog_revision", resolution, "catalog_revision"));
    preview.priceSnapshotRevision
        = textOr(orResolution("price_snapshot_revision", resolution, "price_revision"));
    const json::Value *presetVersion
        = orResolution("preset_version", asObject(at(resolution, "preset")), "version");
    // The configuration's own preset version is the last resort, after the answer and the
    // resolution's "preset", so `config` must already be read here.
    preview.presetVersion
        = presetVersion ? textOr(presetVersion) : preview.config.presetVersion.value_or(QString());
    preview.roles = resolvedRolesOf(object, resolution);
    preview.budget
        = OrvexResearchBudgetEstimate::fromJson(research::objectOrSelf(object, "budget"));
    preview.coverage = objectsOnly(asObject(at(object, "coverage")));
    preview.qualification = asObject(at(object, "qualification"));
    preview.preparation = asObject(at(object, "preparation"));
    return preview;
}

json::Object OrvexResearchCreateRequest::toJson() const
{
    json::Object body = config.toJson();
    // Assigning to an existing key would leave it where it stands. Erasing it first makes the
    // revision the last member, and none from the configuration remains.
    body.erase("preflight_revision");
    body["preflight_revision"] = json::toStdString(preflightRevision);
    return body;
}

OrvexResearchCreateResponse OrvexResearchCreateResponse::fromJson(const json::Object &object)
{
    const json::Value *body = object.if_contains("body");
    // A null "run_id" still counts as present: {"run_id": null, "body": {"run_id": "r1"}} is not
    // unwrapped and gives an empty id.
    const bool wrapped = !object.contains("run_id") && body && body->is_object();
    return {textOr(at(wrapped ? body->get_object() : object, "run_id"))};
}

OrvexResearchSymbolsResponse OrvexResearchSymbolsResponse::fromJson(const json::Object &object)
{
    OrvexResearchSymbolsResponse response;
    // An element that is not an object still adds a hit, with an empty symbol.
    for (const json::Value &element : research::asList(at(object, "symbols"))) {
        const json::Object &hit = asObject(&element);
        response.symbols.append({textOr(at(hit, "symbol")), research::textOrNone(at(hit, "name"))});
    }
    return response;
}

} // namespace orvex
