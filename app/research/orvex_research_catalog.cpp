/*
 * Turns the answer of the catalog request into plain values, from the whole preview down to the
 * prices of one model. Each `fromJson` passes nested objects on to the `fromJson` of the type they
 * describe. Many values are accepted under several names or in several places, tried in a fixed
 * order, so the order of the names in a lookup is part of the behaviour. Enum values are kept
 * beside the text they were read from. The catalog's role list is needed by its models and role
 * limits, and so is read before them.
 */
#include "app/research/orvex_research_catalog.h"

#include "app/models/reading_rules.h"
#include "app/research/orvex_research_json.h"

namespace orvex {

using research::asInt;
using research::asObject;
using research::at;
using research::firstNonNull;
using research::textOr;
using research::textOrNone;

namespace {

// Only a JSON true counts. A missing value, null, the number 1 or the text "true" all read as
// false, so a flag sent in another form leaves its option off.
bool isLiteralTrue(const json::Value *value)
{
    return value && value->is_bool() && value->get_bool();
}

// A fallback entry's text: an object names its model, null names nothing, anything else is
// its text form.
QString fallbackTarget(const json::Value &value)
{
    if (value.is_object())
        return textOr(at(value.get_object(), "model"));
    return value.is_null() ? QString() : textForm(value);
}

// Both members are set or both are empty: the enum is read only from a text that is there, so a
// missing reason never turns into an enum value.
struct ReasonRead {
    std::optional<OrvexResearchPreflightReason> reason;
    std::optional<QString> text;
};

ReasonRead readReason(const json::Value *value)
{
    ReasonRead read;
    read.text = textOrNone(value);
    if (read.text)
        read.reason = research::fromWire<OrvexResearchPreflightReason>(*read.text);
    return read;
}

// Reads the limits in one of two forms. A "role_limits" array wins even when it is empty;
// otherwise the single "limits" object is expanded into one entry for each of `roles`. With roles
// a and b and a shared "max_output_tokens" of 4000, the result is two entries of 4000, one per
// role.
QList<OrvexResearchRoleLimit> readRoleLimits(const json::Object &object, const QStringList &roles)
{
    QList<OrvexResearchRoleLimit> limits;
    const json::Value *listed = at(object, "role_limits");
    if (listed && listed->is_array()) {
        for (const json::Value &element : listed->get_array())
            limits.append(OrvexResearchRoleLimit::fromJson(asObject(&element)));
        return limits;
    }
    const json::Object &shared = asObject(at(object, "limits"));
    // Without shared limits the list stays empty, instead of holding an all-zero entry for each
    // role.
    if (shared.empty())
        return limits;
    for (const QString &role : roles) {
        // The shared entries are copied into an object with the role's name, so both forms go
        // through the same `fromJson` and follow the same rules for names and timeouts.
        json::Object perRole;
        perRole["role"] = json::toStdString(role);
        for (const auto &entry : shared)
            perRole[entry.key()] = entry.value();
        limits.append(OrvexResearchRoleLimit::fromJson(perRole));
    }
    return limits;
}

} // namespace

namespace research {

QStringList fallbackTargets(const json::Object &object)
{
    QStringList targets;
    for (const json::Value &element :
        asList(firstNonNull(object, {"fallback_models", "approved_fallbacks", "fallbacks"}))) {
        const QString target = fallbackTarget(element);
        if (!target.isEmpty())
            targets.append(target);
    }
    return targets;
}

// The division drops the remainder: 90500 milliseconds give 90 seconds, and 999 give 0. The
// milliseconds are looked at only when there is no `seconds` value at all.
qint64 timeoutSeconds(const json::Value *seconds, const json::Value *milliseconds)
{
    return seconds ? asInt(seconds) : asInt(milliseconds) / 1000;
}

} // namespace research

OrvexResearchModelPricing OrvexResearchModelPricing::fromJson(const json::Object &object)
{
    OrvexResearchModelPricing pricing;
    pricing.inputMicroUsdPerMillion = asInt(at(object, "input_micro_usd_per_million"));
    pricing.cachedInputMicroUsdPerMillion = asInt(at(object, "cached_input_micro_usd_per_million"));
    pricing.outputMicroUsdPerMillion = asInt(at(object, "output_micro_usd_per_million"));
    pricing.reasoningMicroUsdPerMillion = asInt(at(object, "reasoning_micro_usd_per_million"));
    pricing.perCallFixedMicroUsd = asInt(at(object, "per_call_fixed_micro_usd"));
    return pricing;
}

OrvexResearchModelSettingsPolicy OrvexResearchModelSettingsPolicy::fromJson(
    const json::Object &object)
{
    OrvexResearchModelSettingsPolicy policy;
    policy.allowedReasoningEfforts
        = research::asStringList(at(object, "allowed_reasoning_efforts"));
    policy.minThinkingBudgetTokens = asInt(at(object, "min_thinking_budget_tokens"));
    policy.maxThinkingBudgetTokens = asInt(at(object, "max_thinking_budget_tokens"));
    return policy;
}

OrvexResearchRoleLimit OrvexResearchRoleLimit::fromJson(const json::Object &object)
{
    OrvexResearchRoleLimit limit;
    limit.role = textOr(at(object, "role"));
    // "max_context_tokens" stands in for the input limit only when "max_input_tokens" is missing
    // or null.
    limit.maxInputTokens = asInt(firstNonNull(object, {"max_input_tokens", "max_context_tokens"}));
    limit.maxOutputTokens = asInt(at(object, "max_output_tokens"));
    limit.maxReasoningTokens = asInt(at(object, "max_reasoning_tokens"));
    // A call timeout in milliseconds serves as the stage timeout when none is stated in seconds,
    // so 120000 becomes 120.
    limit.stageTimeoutSeconds = research::timeoutSeconds(
        at(object, "stage_timeout_seconds"), at(object, "max_call_timeout_ms"));
    return limit;
}

OrvexResearchRolePlan OrvexResearchRolePlan::fromJson(const json::Object &object)
{
    const json::Object &target = asObject(at(object, "target"));
    OrvexResearchRolePlan plan;
    // The model is looked for in three places: "primary_model", then "model" inside "target", then
    // "model" on the plan itself. The second lies in a nested object, which a single lookup by
    // several names on one object would not reach.
    const json::Value *primary = at(object, "primary_model");
    if (!primary)
        primary = at(target, "model");
    if (!primary)
        primary = at(object, "model");
    plan.primaryModel = textOr(primary);
    plan.fallbackModels = research::fallbackTargets(object);
    plan.settings = OrvexResearchModelSettings::fromJson(asObject(at(object, "settings")));
    return plan;
}

OrvexResearchModelEntry OrvexResearchModelEntry::fromJson(
    const json::Object &object, const QStringList &catalogRoles)
{
    const json::Object &target = asObject(at(object, "target"));
    const json::Value *id = at(object, "id");
    const json::Value *provider = at(object, "provider");
    OrvexResearchModelEntry model;
    model.id = textOr(id ? id : at(target, "model"));
    model.provider = textOr(provider ? provider : at(target, "provider"));
    // The id must be read before this line, because it is the display name when neither label is
    // sent.
    model.displayName = textOr(firstNonNull(object, {"display_name", "label"}), model.id);
    model.enabled = isLiteralTrue(firstNonNull(object, {"enabled", "available"}));
    const json::Value *structured = at(object, "structured_outputs");
    if (!structured)
        structured = at(asObject(at(object, "capabilities")), "structured_output");
    // Either sign is enough: a flag that is literally true, or at least one listed output mode. A
    // false flag with a non-empty mode list therefore still gives true.
    model.structuredOutputs = isLiteralTrue(structured)
        || !research::asStringList(at(object, "structured_output_modes")).isEmpty();
    model.maxContextTokens = asInt(at(object, "max_context_tokens"));
    const json::Value *maxOutput = at(object, "max_output_tokens");
    model.maxOutputTokens
        = asInt(maxOutput ? maxOutput : at(asObject(at(object, "generation_bound")), "max_tokens"));
    model.allowedRoles = research::asStringList(at(object, "allowed_roles"));
    // An empty list is treated like a missing one, so a model cannot use it to say that it accepts
    // no role.
    if (model.allowedRoles.isEmpty())
        model.allowedRoles = catalogRoles;
    model.pricing
        = OrvexResearchModelPricing::fromJson(asObject(firstNonNull(object, {"pricing", "price"})));
    model.settings = OrvexResearchModelSettingsPolicy::fromJson(asObject(at(object, "settings")));
    return model;
}

OrvexResearchPreset OrvexResearchPreset::fromJson(const json::Object &object)
{
    OrvexResearchPreset preset;
    preset.idText = textOr(at(object, "id"));
    preset.id = research::fromWire<OrvexResearchPresetId>(preset.idText);
    preset.version = textOr(at(object, "version"));
    preset.label = textOr(at(object, "label"), preset.idText);
    preset.description = textOr(at(object, "description"));
    // "max_budget_micro_usd" can fill both caps. If it is the only one sent, with 5000000, the
    // default and the maximum are both 5 USD.
    preset.defaultCapMicroUsd
        = asInt(firstNonNull(object, {"default_cap_micro_usd", "max_budget_micro_usd"}));
    preset.maxCapMicroUsd
        = asInt(firstNonNull(object, {"max_cap_micro_usd", "max_budget_micro_usd"}));
    const ReasonRead unavailable = readReason(at(object, "unavailable_reason"));
    preset.unavailableReason = unavailable.reason;
    preset.unavailableReasonText = unavailable.text;
    for (const auto &entry : asObject(at(object, "roles"))) {
        preset.roles.append({json::toQString(entry.key()),
            OrvexResearchRolePlan::fromJson(asObject(&entry.value()))});
    }
    // A null "configured" is present, so it is read strictly rather than guessed from the roles.
    const auto configured = object.find("configured");
    // Only a missing key falls back to the roles, so the loop above has to fill them first. With
    // the key present, anything but a literal true means not configured, even when role plans were
    // sent.
    preset.configured = configured != object.end() ? isLiteralTrue(&configured->value())
                                                   : !preset.roles.isEmpty();
    return preset;
}

// Compares the key exactly, with no trimming or case folding, and returns the first match. The
// pointer leads into `roles`, so it must not be used after that list is changed or the preset is
// gone.
const OrvexResearchRolePlan *OrvexResearchPreset::planStoredUnder(QStringView role) const
{
    for (const auto &[key, plan] : roles) {
        if (key == role)
            return &plan;
    }
    return nullptr;
}

OrvexResearchCatalog OrvexResearchCatalog::fromJson(const json::Object &object)
{
    OrvexResearchCatalog catalog;
    catalog.catalogRevision = textOr(firstNonNull(object, {"catalog_revision", "revision"}));
    catalog.priceSnapshotRevision
        = textOr(firstNonNull(object, {"price_snapshot_revision", "price_revision"}));
    // Read before the models and the role limits: models that name no roles take this list, and
    // shared limits are spread over it.
    catalog.roles = research::asStringList(at(object, "roles"));
    for (const json::Value &element : research::asList(at(object, "presets")))
        catalog.presets.append(OrvexResearchPreset::fromJson(asObject(&element)));
    for (const json::Value &element : research::asList(at(object, "models")))
        catalog.models.append(OrvexResearchModelEntry::fromJson(asObject(&element), catalog.roles));
    catalog.roleLimits = readRoleLimits(object, catalog.roles);
    return catalog;
}

OrvexResearchPolicy OrvexResearchPolicy::fromJson(const json::Object &object)
{
    const qint64 presetCap = asInt(at(object, "preset_cap_micro_usd"));
    const qint64 serverCap = asInt(at(object, "server_cap_micro_usd"));
    OrvexResearchPolicy policy;
    policy.budgetUnlimited = isLiteralTrue(at(object, "budget_unlimited"));
    policy.defaultRunCapMicroUsd = asInt(at(object, "default_run_cap_micro_usd"), presetCap);
    policy.minRunCapMicroUsd = asInt(at(object, "min_run_cap_micro_usd"));
    // The maximum falls back in two steps, to the server cap if that is above 0 and else to the
    // preset cap. With no stated maximum, a server cap of 0 and a preset cap of 2000000 give
    // 2000000, while a server cap of 10000000 would win.
    policy.maxRunCapMicroUsd
        = asInt(at(object, "max_run_cap_micro_usd"), serverCap > 0 ? serverCap : presetCap);
    policy.rawDefaultFallbackPolicy = textOr(at(object, "default_fallback_policy"));
    policy.defaultFallbackPolicy
        = research::fromWire<OrvexResearchFallbackPolicy>(policy.rawDefaultFallbackPolicy);
    policy.allowPaidFallback = isLiteralTrue(at(object, "allow_paid_fallback"));
    return policy;
}

OrvexResearchCatalogPreview OrvexResearchCatalogPreview::fromJson(const json::Object &object)
{
    OrvexResearchCatalogPreview preview;
    preview.catalog = OrvexResearchCatalog::fromJson(asObject(at(object, "catalog")));
    preview.budgetUnlimited = isLiteralTrue(at(object, "budget_unlimited"));
    preview.generationEnabled = isLiteralTrue(at(object, "generation_enabled"));
    const ReasonRead reason = readReason(at(object, "reason"));
    preview.reason = reason.reason;
    preview.reasonText = reason.text;
    // This cap and the run cap below stay optional, so that a cap the server does not state can be
    // told from a cap of 0.
    preview.pilotLifetimeCapMicroUsd
        = research::asNullableInt(at(object, "pilot_lifetime_cap_micro_usd"));
    const json::Value *policy = at(object, "policy");
    // The policy is set only from an object. Anything else leaves it empty, which callers can tell
    // from a policy whose caps are all 0.
    if (policy && policy->is_object())
        preview.policy = OrvexResearchPolicy::fromJson(policy->get_object());
    preview.maxRunCapMicroUsd = research::asNullableInt(at(object, "max_run_cap_micro_usd"));
    return preview;
}

} // namespace orvex
