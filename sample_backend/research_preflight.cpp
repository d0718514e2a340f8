/*
 * Judges a run configuration and builds the preview that explains the verdict.
 * sampleResearchVerdict() normalises the symbol, classifies it in the sample universe, finds the
 * preset's role plan and has priceRoles() add up what its roles cost. It then compares the budget
 * cap with those sums and collects the reasons against a run; the configuration is ready when
 * there are none. The functions keep no state of their own: the catalog state and the prepared
 * flag come from the caller.
 */
#include "sample_backend/research_preflight.h"

#include "sample_backend/sample_universe.h"

#include <QCryptographicHash>

namespace orvex::sample {

namespace {

// The number of entries at the start of a preset's plan that are analysts. priceRoles() relies on
// that order, because only these can be deselected.
constexpr int kAnalystRoles = 5;
constexpr qint64 kMillion = 1'000'000;

std::string asStd(const QString &text)
{
    return text.toStdString();
}

// Gives an empty string when the key is absent or its value is not a string, so callers treat both
// cases alike.
QString textAt(const boost::json::object &object, std::string_view key)
{
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? QString::fromStdString(std::string(value->get_string()))
                                       : QString();
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The worst case of one call of `model` within the limits of `limit`, rounded up.
qint64 callBound(const SampleResearchModel &model, const SampleResearchRoleLimit &limit)
{
    // Prices are per million tokens, so the sum is divided by a million at the end, and adding
    // kMillion - 1 first rounds up. For 1000 input tokens at 2500000 and one output token at
    // 300000 the total is 2500300000, which becomes 2501 and not 2500. Reasoning tokens count only
    // for a model that has a price for them.
    const qint64 input = std::min(limit.maxInputTokens, model.maxContextTokens);
    const qint64 output = std::min(limit.maxOutputTokens, model.maxOutputTokens);
    const qint64 reasoning = model.reasoningPerMillion > 0 ? limit.maxReasoningTokens : 0;
    const qint64 total = input * model.inputPerMillion + output * model.outputPerMillion
        + reasoning * model.reasoningPerMillion;
    return (total + kMillion - 1) / kMillion;
}

// The model a configuration names for `role`: its override, else the preset's plan.
QString modelFor(const boost::json::object &config, const SampleResearchRolePlan &plan)
{
    const auto *overrides = config.if_contains("role_overrides");
    if (!overrides || !overrides->is_object())
        return plan.primaryModel;
    const auto *chosen = overrides->get_object().if_contains(asStd(plan.role));
    if (!chosen || !chosen->is_object())
        return plan.primaryModel;
    // An override object is used as it stands: if its fields are missing, the plan's model does
    // not step in. Provider "p" and model "m" give "p/m", and without a provider the model text is
    // taken as the full id.
    const QString provider = textAt(chosen->get_object(), "provider");
    const QString model = textAt(chosen->get_object(), "model");
    return provider.isEmpty() ? model : provider + u'/' + model;
}

// An absent or malformed list gives an empty result, which priceRoles() takes as no selection, so
// the analysts all stay in. Entries that are not strings are skipped and unknown names pass
// through unchanged.
QStringList analystsOf(const boost::json::object &config)
{
    QStringList analysts;
    if (const auto *listed = config.if_contains("analysts"); listed && listed->is_array()) {
        for (const auto &analyst : listed->get_array()) {
            if (!analyst.is_string())
                continue;
            // The builder names two analysts by their short names.
            const QString name = QString::fromStdString(std::string(analyst.get_string()));
            analysts.append(name == u"market" ? QStringLiteral("technical_market")
                    : name == u"news"         ? QStringLiteral("news_catalysts")
                                              : name);
        }
    }
    return analysts;
}

QString classificationOf(const QString &symbol)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    if (universe.company(symbol))
        return QStringLiteral("common_equity");
    if (universe.fund(symbol))
        return QStringLiteral("fund");
    // Among the other instruments, one with a unit counts as a commodity and one without as an
    // index.
    if (const SampleInstrument *instrument = universe.instrument(symbol))
        return instrument->unit.isEmpty() ? QStringLiteral("index") : QStringLiteral("commodity");
    return QStringLiteral("unknown");
}

// The sums cover the roles that could be priced. "planned" turns false as soon as one role has no
// usable model, and the sums are then incomplete, so the verdict checks it before comparing the
// budget.
struct Pricing {
    boost::json::array roles;
    qint64 firstCall = 0;
    qint64 initialPass = 0;
    qint64 worstCase = 0;
    bool planned = true;
};

Pricing priceRoles(const boost::json::object &config, const QList<SampleResearchRolePlan> &plans)
{
    const QStringList analysts = analystsOf(config);
    const bool fallbacks = textAt(config, "fallback_policy") != u"disabled";
    Pricing pricing;
    for (int index = 0; index < plans.size(); ++index) {
        const SampleResearchRolePlan &plan = plans[index];
        // Roles from index kAnalystRoles on run whatever the selection says.
        if (index < kAnalystRoles && !analysts.isEmpty() && !analysts.contains(plan.role))
            continue;
        const QString modelId = modelFor(config, plan);
        const SampleResearchModel *model = sampleResearchModel(modelId);
        const SampleResearchRoleLimit &limit = *sampleResearchRoleLimit(plan.role);
        // Leaves the role out of the list and the sums but goes on, so the preview still shows the
        // roles that can be priced.
        if (!model || !sampleResearchModelServes(*model, plan.role)) {
            pricing.planned = false;
            continue;
        }
        const qint64 first = callBound(*model, limit);
        // With a first call of 300 and one permitted fallback of 200, the worst case is 300 * 2 +
        // 200 = 800.
        qint64 worst = first * 2; // one retry
        boost::json::array fallbackModels;
        for (const QString &fallback : plan.fallbackModels) {
            // The fallbacks are listed even when the policy disables them; only their cost depends
            // on the policy. One that is not in the catalog adds nothing.
            fallbackModels.emplace_back(asStd(fallback));
            if (const SampleResearchModel *spare = sampleResearchModel(fallback);
                spare && fallbacks)
                worst += callBound(*spare, limit);
        }
        // Taken from the first role actually priced, which need not be the first of the plan when
        // analysts are deselected.
        if (pricing.roles.empty())
            pricing.firstCall = first;
        pricing.initialPass += first;
        pricing.worstCase += worst;
        pricing.roles.emplace_back(boost::json::object {{"role", asStd(plan.role)},
            {"primary_model", asStd(modelId)}, {"fallback_models", std::move(fallbackModels)},
            {"max_input_tokens", limit.maxInputTokens},
            {"max_output_tokens", limit.maxOutputTokens},
            {"max_reasoning_tokens", limit.maxReasoningTokens},
            {"stage_timeout_seconds", limit.stageTimeoutSeconds}, {"max_retries", 1},
            {"first_attempt_micro_usd", first}, {"stage_worst_case_micro_usd", worst}});
    }
    return pricing;
}

// Preparation changes two sources: news goes from partial to available and filings from missing to
// available. These are the two sources preparationItems() offers to fetch, so keep both functions
// in step.
boost::json::object coverageOf(bool prepared)
{
    const char *gathered = prepared ? "available" : "partial";
    return {{"prices", {{"status", "available"}, {"days", 252}}},
        {"fundamentals", {{"status", "available"}, {"periods", 5}}},
        {"news", {{"status", gathered}}},
        {"filings", {{"status", prepared ? "available" : "missing"}}}};
}

boost::json::array preparationItems()
{
    return {boost::json::object {{"source", "filings"}, {"action", "retrieve"}},
        boost::json::object {{"source", "news"}, {"action", "refresh"}}};
}

} // namespace

QString sampleResearchConfigHash(const boost::json::object &config)
{
    // Works on a copy, so the caller's configuration keeps its keys. Serializing follows the order
    // of the keys, so the same settings sent in another order get another hash.
    boost::json::object own = config;
    own.erase("preflight_revision");
    own.erase("input_mode");
    return sha256Hex(QByteArray::fromStdString(boost::json::serialize(own)));
}

SampleResearchVerdict sampleResearchVerdict(
    const SampleResearchCatalogState &catalog, const boost::json::object &config, bool prepared)
{
    SampleResearchVerdict verdict;
    verdict.symbol = textAt(config, "symbol").trimmed().toUpper();
    // Hashes the configuration as sent, before the symbol and the cap are normalised below, so
    // "abc" and "ABC" share a symbol but not a hash.
    verdict.configHash = sampleResearchConfigHash(config);
    QString presetId;
    if (const auto *preset = config.if_contains("preset"); preset && preset->is_object())
        presetId = textAt(preset->get_object(), "id");
    // Depends only on the symbol and the preset, so changing the budget or the analysts keeps the
    // plan hash.
    verdict.planHash
        = sha256Hex((QStringLiteral("plan/") + verdict.symbol + u'/' + presetId).toUtf8());

    const QString classification = classificationOf(verdict.symbol);
    const bool supported = classification == u"common_equity";
    const auto plans = sampleResearchPresetPlan(presetId);
    const Pricing pricing = plans ? priceRoles(config, *plans) : Pricing {.planned = false};
    // A cap that is missing, zero, negative or not an integer falls back to the default.
    const qint64 requestedCap = [&config] {
        const auto *cap = config.if_contains("budget_cap_micro_usd");
        return cap && cap->is_int64() && cap->as_int64() > 0 ? cap->as_int64()
                                                             : kSampleResearchDefaultCap;
    }();
    // Lowers a cap above the maximum. The minimum is only reported in the preview; a small cap is
    // judged against the prices instead.
    const qint64 cap = std::min(requestedCap, kSampleResearchMaxCap);

    // The order matters, because the first reason becomes the preview's single "reason". The last
    // three exclude each other: with a cap of 500, a first call of 300 and an initial pass of 900,
    // only "budget_below_initial_pass" is added. The worst case is shown but never blocks a run.
    if (catalog.generationPaused)
        verdict.reasons << QStringLiteral("generation_paused");
    if (!supported)
        verdict.reasons << QStringLiteral("unsupported_instrument");
    if (!pricing.planned)
        verdict.reasons << QStringLiteral("model_plan_unavailable");
    else if (cap < pricing.firstCall)
        verdict.reasons << QStringLiteral("budget_below_first_call");
    else if (cap < pricing.initialPass)
        verdict.reasons << QStringLiteral("budget_below_initial_pass");
    verdict.ready = verdict.reasons.isEmpty();

    boost::json::array reasons;
    for (const QString &reason : verdict.reasons)
        reasons.emplace_back(asStd(reason));
    boost::json::object normalised = config;
    normalised.erase("preflight_revision");
    normalised.erase("input_mode");
    // The preview echoes the symbol and cap that were judged, so its "config" can differ from the
    // one behind "config_hash".
    normalised["symbol"] = asStd(verdict.symbol);
    normalised["budget_cap_micro_usd"] = cap;
    const bool offersPreparation = supported && !prepared;
    verdict.preview = {{"ready", verdict.ready},
        {"reason", verdict.ready ? boost::json::value(nullptr) : boost::json::value(reasons[0])},
        {"reasons", reasons}, {"config_hash", asStd(verdict.configHash)},
        {"config", std::move(normalised)},
        {"instrument",
            {{"symbol", asStd(verdict.symbol)}, {"supported", supported},
                {"reason", supported ? "" : "unsupported_instrument"},
                {"classification", asStd(classification)}}},
        {"catalog_revision", asStd(catalog.catalogRevisionText())},
        {"price_snapshot_revision", asStd(catalog.priceRevisionText())},
        {"preset_version", "2026.11"}, {"roles", pricing.roles},
        {"budget",
            {{"budget_unlimited", false}, {"requested_cap_micro_usd", requestedCap},
                {"effective_cap_micro_usd", cap}, {"first_call_micro_usd", pricing.firstCall},
                {"initial_pass_micro_usd", pricing.initialPass},
                {"worst_case_with_retries_micro_usd", pricing.worstCase},
                {"min_allowed_cap_micro_usd", kSampleResearchMinCap},
                {"max_allowed_cap_micro_usd", kSampleResearchMaxCap}}},
        {"coverage", supported ? coverageOf(prepared) : boost::json::object {}},
        {"qualification",
            offersPreparation ? boost::json::object {{"status", "needs_preparation"},
                {"required", preparationItems()}}
                              : boost::json::object {}},
        {"preparation",
            {{"available", offersPreparation}, {"plan_hash", asStd(verdict.planHash)},
                {"items", offersPreparation ? preparationItems() : boost::json::array {}},
                {"unrepairable_reasons",
                    supported ? boost::json::array {}
                              : boost::json::array {"unsupported_instrument"}}}}};
    return verdict;
}

} // namespace orvex::sample
