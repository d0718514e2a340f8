/*
 * Converts the run configuration and its parts between JSON and typed values. Reading accepts
 * several key names and either a nested or a flat preset, while writing uses a single form.
 * Enumerated values are mapped from their raw text on reading, and the raw text alone is written,
 * so code that changes a choice has to change both members. The clone request builds on the
 * configuration's object and adds its own keys.
 */
#include "app/research/orvex_research_run_config.h"

#include "app/research/orvex_research_json.h"

#include <QHashFunctions>

namespace orvex {

using research::at;
using research::firstNonNull;
using research::textOr;

using json::toStdString;
using research::textOrNone;

OrvexResearchHorizon OrvexResearchHorizon::fromJson(const json::Object &object)
{
    OrvexResearchHorizon horizon;
    horizon.rawStyle = textOr(at(object, "style"));
    // Mapped from the raw text just stored, so the raw member has to be filled first; the unit
    // below works the same way.
    horizon.style = research::fromWire<OrvexResearchHorizonStyle>(horizon.rawStyle);
    horizon.duration = research::asInt(at(object, "duration"));
    horizon.rawUnit = textOr(at(object, "unit"));
    horizon.unit = research::fromWire<OrvexResearchHorizonUnit>(horizon.rawUnit);
    return horizon;
}

json::Object OrvexResearchHorizon::toJson() const
{
    json::Object object;
    object["style"] = toStdString(rawStyle);
    object["duration"] = duration;
    object["unit"] = toStdString(rawUnit);
    return object;
}

// Hashes the same three members that operator== compares, which equal horizons need in order to
// share a hash. Change the two together.
size_t qHash(const OrvexResearchHorizon &horizon, size_t seed)
{
    return qHashMulti(seed, horizon.rawStyle, horizon.duration, horizon.rawUnit);
}

OrvexResearchModelSettings OrvexResearchModelSettings::fromJson(const json::Object &object)
{
    OrvexResearchModelSettings settings;
    settings.temperature = research::asNullableDouble(at(object, "temperature"));
    settings.topP = research::asNullableDouble(at(object, "top_p"));
    settings.reasoningEffort = textOrNone(at(object, "reasoning_effort"));
    // "reasoning_max_tokens" counts only when the first key gives nothing; toJson writes the value
    // back under "thinking_budget_tokens" whichever key it came from.
    settings.thinkingBudgetTokens = research::asNullableInt(
        firstNonNull(object, {"thinking_budget_tokens", "reasoning_max_tokens"}));
    settings.structuredOutputMode = textOrNone(at(object, "structured_output_mode"));
    settings.seed = research::asNullableInt(at(object, "seed"));
    return settings;
}

json::Object OrvexResearchModelSettings::toJson() const
{
    json::Object object;
    // Tests whether a value is set, not whether it is nonzero, so a temperature of 0 or a seed of
    // 0 is still sent.
    if (temperature)
        object["temperature"] = *temperature;
    if (topP)
        object["top_p"] = *topP;
    if (reasoningEffort && !reasoningEffort->isEmpty())
        object["reasoning_effort"] = toStdString(*reasoningEffort);
    if (thinkingBudgetTokens)
        object["thinking_budget_tokens"] = *thinkingBudgetTokens;
    if (structuredOutputMode && !structuredOutputMode->isEmpty())
        object["structured_output_mode"] = toStdString(*structuredOutputMode);
    if (seed)
        object["seed"] = *seed;
    return object;
}

OrvexResearchRoleOverride OrvexResearchRoleOverride::fromJson(const json::Object &object)
{
    const QString provider = textOr(at(object, "provider"));
    const QString model = textOr(at(object, "model"));
    OrvexResearchRoleOverride roleOverride;
    // Provider "acme" with model "m1" gives "acme/m1"; model "acme/m1" already has the prefix and
    // stays as it is. The test includes the slash, so model "acme2" still becomes "acme/acme2".
    // Without a provider the model stands alone.
    roleOverride.modelId
        = provider.isEmpty() || model.startsWith(provider + u'/') ? model : provider + u'/' + model;
    roleOverride.settings
        = OrvexResearchModelSettings::fromJson(research::asObject(at(object, "settings")));
    return roleOverride;
}

json::Object OrvexResearchRoleOverride::toJson() const
{
    // The first slash is the border because a model name may hold more of them: "acme/lab/m1"
    // gives provider "acme" and model "lab/m1", which fromJson joins again. Without a slash the
    // provider is sent as an empty text and the whole id as the model.
    const qsizetype slash = modelId.indexOf(u'/');
    json::Object object;
    object["provider"] = slash < 0 ? std::string() : toStdString(modelId.left(slash));
    object["model"] = toStdString(slash < 0 ? modelId : modelId.mid(slash + 1));
    return object;
}

OrvexResearchRunConfig OrvexResearchRunConfig::fromJson(const json::Object &object)
{
    OrvexResearchRunConfig config;
    config.symbol = textOr(at(object, "symbol"));
    config.horizon = OrvexResearchHorizon::fromJson(research::asObject(at(object, "horizon")));
    const json::Value *preset = at(object, "preset");
    // Id and version come from the same form: with a nested preset object the flat
    // "preset_version" key is not looked at. Otherwise "preset" may itself be the id text, with
    // "preset_id" as the fallback.
    if (preset && preset->is_object()) {
        config.rawPresetId = textOr(at(preset->get_object(), "id"));
        config.presetVersion = textOrNone(at(preset->get_object(), "version"));
    } else {
        config.rawPresetId = textOr(firstNonNull(object, {"preset", "preset_id"}));
        config.presetVersion = textOrNone(at(object, "preset_version"));
    }
    config.presetId = research::fromWire<OrvexResearchPresetId>(config.rawPresetId);
    config.analysts = research::asStringList(at(object, "analysts"));
    // The map sorts by role id, so the order received is lost, and inserting a role again replaces
    // its earlier entry.
    for (const auto &entry : research::asObject(at(object, "role_overrides"))) {
        config.roleOverrides.insert(json::toQString(entry.key()),
            OrvexResearchRoleOverride::fromJson(research::asObject(&entry.value())));
    }
    // The first key that holds a value wins, in this order; toJson writes only
    // "budget_cap_micro_usd".
    config.budgetCapMicroUsd = research::asInt(
        firstNonNull(object, {"budget_cap_micro_usd", "max_budget_micro_usd", "effective_budget"}));
    config.rawFallbackPolicy = textOr(at(object, "fallback_policy"));
    config.fallbackPolicy
        = research::fromWire<OrvexResearchFallbackPolicy>(config.rawFallbackPolicy);
    config.question = textOr(at(object, "question"));
    return config;
}

json::Object OrvexResearchRunConfig::toJson() const
{
    json::Object object;
    object["symbol"] = toStdString(symbol);
    object["horizon"] = horizon.toJson();
    json::Object preset;
    preset["id"] = toStdString(rawPresetId);
    // A missing version is written as an empty text, so the preset object has both keys in every
    // request.
    preset["version"] = toStdString(presetVersion.value_or(QString()));
    object["preset"] = std::move(preset);
    json::Array analystList;
    for (const QString &analyst : analysts)
        analystList.emplace_back(toStdString(analyst));
    object["analysts"] = std::move(analystList);
    json::Object overrides;
    // Walks the roles in ascending order, so equal configurations write their overrides in the
    // same order however they were filled.
    for (auto it = roleOverrides.cbegin(); it != roleOverrides.cend(); ++it)
        overrides[toStdString(it.key())] = it.value().toJson();
    object["role_overrides"] = std::move(overrides);
    object["budget_cap_micro_usd"] = budgetCapMicroUsd;
    object["fallback_policy"] = toStdString(rawFallbackPolicy);
    object["question"] = toStdString(question);
    return object;
}

json::Object OrvexResearchCloneRequest::toJson() const
{
    // The configuration's keys stay at the top level and are not wrapped in "config". Neither
    // added key is among those it writes, so nothing is overwritten.
    json::Object object = config.toJson();
    object["preflight_revision"] = preflightRevision.toStdString();
    object["input_mode"] = inputMode.toStdString();
    return object;
}

} // namespace orvex
