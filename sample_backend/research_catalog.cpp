/*
 * Holds the fixed roles, models, role limits and presets of the sample research service and turns
 * them into the catalog JSON. Lookups return pointers or spans into constant tables, so callers
 * own nothing and the results stay valid for the whole program. Presets name one model per group
 * of roles, and planOf spreads these over the role list by position. Only the two revisions and
 * the paused switch come from the state passed in; the rest is the same on each call.
 */
#include "sample_backend/research_catalog.h"

namespace orvex::sample {

namespace {

// The order carries meaning: planOf takes positions 0 to 4 as analysts, 5 and 6 as the debate and
// the rest as leads. Inserting or moving a role changes the models that presets give it.
constexpr const char *kRoles[] {"fundamentals", "valuation", "sentiment", "news_catalysts",
    "technical_market", "bull_researcher", "bear_researcher", "research_chair",
    "portfolio_translator", "risk_officer", "final_synthesizer"};

// Three providers; the last but one cannot give structured outputs and serves only two roles.
constexpr SampleResearchModel kModels[] {
    {"northwind", "northwind/nw-large", "Northwind Large", 3'000'000, 15'000'000, 0, 200'000,
        32'000, true, ""},
    {"northwind", "northwind/nw-medium", "Northwind Medium", 1'000'000, 5'000'000, 0, 200'000,
        16'000, true, ""},
    {"northwind", "northwind/nw-small", "Northwind Small", 250'000, 1'250'000, 0, 100'000, 8'000,
        true, ""},
    {"kestrel", "kestrel/k-pro", "Kestrel Pro", 2'500'000, 10'000'000, 10'000'000, 1'000'000,
        64'000, true, ""},
    {"kestrel", "kestrel/k-think", "Kestrel Think", 4'000'000, 16'000'000, 16'000'000, 200'000,
        64'000, true, "research_chair risk_officer final_synthesizer"},
    {"kestrel", "kestrel/k-flash", "Kestrel Flash", 150'000, 600'000, 0, 1'000'000, 8'000, true,
        ""},
    {"lumen", "lumen/lumen-70", "Lumen 70", 600'000, 800'000, 0, 128'000, 4'000, false,
        "sentiment news_catalysts"},
    {"lumen", "lumen/lumen-8", "Lumen 8", 100'000, 100'000, 0, 32'000, 4'000, true, ""},
};

// One entry for each role in kRoles. Lookups go by name, so the order shows only in the catalog
// JSON, but a new role without an entry here would have no limit.
constexpr SampleResearchRoleLimit kRoleLimits[] {
    {"fundamentals", 60'000, 4'000, 0, 180},
    {"valuation", 60'000, 4'000, 0, 180},
    {"sentiment", 30'000, 2'000, 0, 120},
    {"news_catalysts", 30'000, 2'000, 0, 120},
    {"technical_market", 20'000, 2'000, 0, 120},
    {"bull_researcher", 40'000, 3'000, 0, 180},
    {"bear_researcher", 40'000, 3'000, 0, 180},
    {"research_chair", 50'000, 4'000, 8'000, 240},
    {"portfolio_translator", 20'000, 2'000, 0, 120},
    {"risk_officer", 30'000, 3'000, 4'000, 180},
    {"final_synthesizer", 60'000, 6'000, 8'000, 300},
};

// The models of a configured preset: one for analysts, one for the debate, one for the rest.
struct SamplePresetSpec {
    const char *id;
    const char *label;
    const char *description;
    // Used for the roles at positions 0 to 4 of kRoles.
    const char *analystModel;
    // Used for positions 5 and 6, the bull and bear researchers.
    const char *debateModel;
    // Used for position 7 onwards, from research_chair to final_synthesizer.
    const char *leadModel;
    // The single fallback of every role, whichever group it is in.
    const char *fallbackModel;
    const char *unavailableReason; // set for an unconfigured preset
};
// Model ids must match entries of kModels, and nothing here checks that. The models named now have
// no role restriction; one such as lumen/lumen-70, limited to two roles, would be planned for
// roles it does not serve.
constexpr SamplePresetSpec kPresets[] {
    {"economy", "Economy", "Small models throughout; the cheapest complete dossier.",
        "kestrel/k-flash", "northwind/nw-small", "northwind/nw-medium", "lumen/lumen-8", nullptr},
    {"balanced", "Balanced", "Mid-sized analysts with a stronger chair and synthesis.",
        "northwind/nw-medium", "kestrel/k-pro", "northwind/nw-large", "kestrel/k-flash", nullptr},
    {"deep", "Deep", "Reasoning models for every role.", nullptr, nullptr, nullptr, nullptr,
        "model_plan_unavailable"},
};
// One version shared by all presets, whichever of them changes.
constexpr const char *kPresetVersion = "2026.11";

boost::json::string catalogText(const QString &text)
{
    return boost::json::string(text.toStdString());
}

// Ids are compared exactly, case included; an unknown one gives null.
const SamplePresetSpec *presetSpec(const QString &id)
{
    for (const SamplePresetSpec &preset : kPresets) {
        if (id == QLatin1String(preset.id))
            return &preset;
    }
    return nullptr;
}

// The preset must be a configured one: an unavailable preset has null model names, which would
// become empty ids in the plan.
QList<SampleResearchRolePlan> planOf(const SamplePresetSpec &preset)
{
    QList<SampleResearchRolePlan> plans;
    for (int index = 0; const char *role : kRoles) {
        // With "balanced", technical_market (index 4) gets northwind/nw-medium, bull_researcher
        // (5) gets kestrel/k-pro and research_chair (7) gets northwind/nw-large.
        const char *model = index < 5 ? preset.analystModel
            : index < 7               ? preset.debateModel
                                      : preset.leadModel;
        ++index;
        plans.append(
            {QLatin1String(role), QLatin1String(model), {QLatin1String(preset.fallbackModel)}});
    }
    return plans;
}

boost::json::object presetJson(const SamplePresetSpec &preset)
{
    boost::json::object roles;
    // An unavailable preset is still listed, with empty roles, "configured" false and its reason,
    // so a client can show it without offering a plan.
    if (!preset.unavailableReason) {
        for (const SampleResearchRolePlan &plan : planOf(preset)) {
            boost::json::array fallbacks;
            for (const QString &fallback : plan.fallbackModels)
                fallbacks.emplace_back(catalogText(fallback));
            roles[plan.role.toStdString()] = {{"primary_model", catalogText(plan.primaryModel)},
                {"fallback_models", std::move(fallbacks)}, {"settings", boost::json::object {}}};
        }
    }
    boost::json::object object {{"id", preset.id}, {"version", kPresetVersion},
        {"label", preset.label}, {"description", preset.description},
        {"default_cap_micro_usd", kSampleResearchDefaultCap},
        {"max_cap_micro_usd", kSampleResearchMaxCap}, {"configured", !preset.unavailableReason},
        {"roles", std::move(roles)}};
    if (preset.unavailableReason)
        object["unavailable_reason"] = preset.unavailableReason;
    return object;
}

boost::json::object modelJson(const SampleResearchModel &model)
{
    // An empty list means that the model serves every role, not none, as sampleResearchModelServes
    // reads it.
    boost::json::array allowed;
    for (const QString &role :
        QString::fromLatin1(model.allowedRoles).split(u' ', Qt::SkipEmptyParts))
        allowed.emplace_back(catalogText(role));
    // A reasoning price above zero is the only mark of a reasoning model. It opens the effort
    // levels and a thinking budget of 1024 to 32,000 tokens and turns temperature off; for other
    // models the efforts are empty and both budgets are zero. Giving a model such a price
    // therefore changes its settings as well.
    const bool reasons = model.reasoningPerMillion > 0;
    // The cached input price is derived, not stored: a tenth of the input price in whole
    // micro-dollars, so 250,000 becomes 25,000.
    return {{"id", model.id}, {"provider", model.provider}, {"display_name", model.displayName},
        {"enabled", true}, {"structured_outputs", model.structuredOutputs},
        {"max_context_tokens", model.maxContextTokens},
        {"max_output_tokens", model.maxOutputTokens}, {"allowed_roles", std::move(allowed)},
        {"pricing",
            {{"currency", "USD"}, {"input_micro_usd_per_million", model.inputPerMillion},
                {"cached_input_micro_usd_per_million", model.inputPerMillion / 10},
                {"output_micro_usd_per_million", model.outputPerMillion},
                {"reasoning_micro_usd_per_million", model.reasoningPerMillion},
                {"per_call_fixed_micro_usd", 0}}},
        {"settings",
            {{"allowed_reasoning_efforts",
                 reasons ? boost::json::array {"low", "medium", "high"} : boost::json::array {}},
                {"min_thinking_budget_tokens", reasons ? 1024 : 0},
                {"max_thinking_budget_tokens", reasons ? 32'000 : 0},
                {"supports_temperature", !reasons}}}};
}

} // namespace

std::span<const char *const> sampleResearchRoles()
{
    return kRoles;
}

std::span<const SampleResearchModel> sampleResearchModels()
{
    return kModels;
}

// An exact match on the full id with its provider part, such as "kestrel/k-pro"; the display name
// does not match. Null means an unknown model, so callers must test the result.
const SampleResearchModel *sampleResearchModel(const QString &id)
{
    for (const SampleResearchModel &model : kModels) {
        if (id == QLatin1String(model.id))
            return &model;
    }
    return nullptr;
}

// Null for a role outside the table; there is no default limit.
const SampleResearchRoleLimit *sampleResearchRoleLimit(const QString &role)
{
    for (const SampleResearchRoleLimit &limit : kRoleLimits) {
        if (role == QLatin1String(limit.role))
            return &limit;
    }
    return nullptr;
}

// Role names are split at spaces and compared whole, so "risk" does not match "risk_officer".
bool sampleResearchModelServes(const SampleResearchModel &model, const QString &role)
{
    const QStringList allowed
        = QString::fromLatin1(model.allowedRoles).split(u' ', Qt::SkipEmptyParts);
    return allowed.isEmpty() || allowed.contains(role);
}

// An unknown preset and an unavailable one both give nothing; a caller that must tell them apart
// needs the catalog's "configured" and "unavailable_reason".
std::optional<QList<SampleResearchRolePlan>> sampleResearchPresetPlan(const QString &presetId)
{
    const SamplePresetSpec *preset = presetSpec(presetId);
    if (!preset || preset->unavailableReason)
        return std::nullopt;
    return planOf(*preset);
}

// A value of 3 gives "catalog-3". The builder signs this text into its preflight revisions, so
// changing the value makes those already handed out fail with 409.
QString SampleResearchCatalogState::catalogRevisionText() const
{
    return QStringLiteral("catalog-%1").arg(catalogRevision);
}

// Signed into preflight revisions beside the catalog text, so a price change alone is enough to
// require a new preflight. The text must not contain "|", which separates the signed fields.
QString SampleResearchCatalogState::priceRevisionText() const
{
    return QStringLiteral("prices-%1").arg(priceRevision);
}

boost::json::object sampleResearchCatalogJson(const SampleResearchCatalogState &state)
{
    boost::json::array roles(std::begin(kRoles), std::end(kRoles));
    boost::json::array presets;
    for (const SamplePresetSpec &preset : kPresets)
        presets.emplace_back(presetJson(preset));
    boost::json::array models;
    for (const SampleResearchModel &model : kModels)
        models.emplace_back(modelJson(model));
    boost::json::array limits;
    for (const SampleResearchRoleLimit &limit : kRoleLimits) {
        // The retry count is the same for all roles and is written here, not taken from the limit
        // table.
        limits.emplace_back(
            boost::json::object {{"role", limit.role}, {"max_input_tokens", limit.maxInputTokens},
                {"max_output_tokens", limit.maxOutputTokens},
                {"max_reasoning_tokens", limit.maxReasoningTokens},
                {"stage_timeout_seconds", limit.stageTimeoutSeconds}, {"max_retries", 1}});
    }
    // The largest cap appears both in the policy and at the top level, from one constant so that
    // the two agree. The arrays built above are moved in and are not usable afterwards.
    boost::json::object answer {
        {"catalog",
            {{"catalog_revision", catalogText(state.catalogRevisionText())},
                {"price_snapshot_revision", catalogText(state.priceRevisionText())},
                {"schema_version", 1}, {"roles", std::move(roles)}, {"presets", std::move(presets)},
                {"models", std::move(models)}, {"role_limits", std::move(limits)}}},
        {"budget_unlimited", false}, {"generation_enabled", !state.generationPaused},
        {"policy",
            {{"budget_unlimited", false}, {"default_run_cap_micro_usd", kSampleResearchDefaultCap},
                {"min_run_cap_micro_usd", kSampleResearchMinCap},
                {"max_run_cap_micro_usd", kSampleResearchMaxCap}, {"allow_paid_fallback", true},
                {"default_fallback_policy", "preset_fallbacks"}, {"allow_model_overrides", true}}},
        {"max_run_cap_micro_usd", kSampleResearchMaxCap}};
    // A paused catalog is still complete; only "generation_enabled" turns false, and the reason is
    // present in that case alone.
    if (state.generationPaused)
        answer["reason"] = "generation_paused";
    return answer;
}

} // namespace orvex::sample
