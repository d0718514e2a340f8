/*
 * Matches research role keys across their two spellings and, on that basis, finds plans and
 * limits, filters models and lists the roles to run. A role text is first expanded into its
 * spellings, and most lookups then test stored keys against that list. Model filtering joins the
 * role's limit from the catalog with its plan from the preset and checks each model against both.
 * Labels and analyst tests go through the long spelling, so either form gives the same answer.
 * Nothing is kept between calls apart from constant tables.
 */
#include "app/research/builder/orvex_research_model_assignments.h"

#include <algorithm>
#include <array>

namespace orvex {

namespace {

// Holds views of string literals, which live as long as the program, so the table can be
// constexpr.
struct RoleSpelling {
    QStringView alias;
    QStringView canonical;
};

// The short spelling stands first and the long one second. The alias list keeps that order and the
// canonical key is read from its end, so swapping a pair would break labels and analyst tests.
constexpr std::array<RoleSpelling, 6> kRoleSpellings {{
    {u"market", u"technical_market"},
    {u"news", u"news_catalysts"},
    {u"bull", u"bull_researcher"},
    {u"bear", u"bear_researcher"},
    {u"proposal", u"portfolio_translator"},
    {u"final_chair", u"final_synthesizer"},
}};

// Used when neither the catalog nor the preset names any role.
const QStringList &defaultRoleOrder()
{
    static const QStringList order {"fundamentals", "market", "news", "sentiment", "bull", "bear",
        "research_chair", "proposal", "risk_opportunity", "risk_conservative", "risk_neutral",
        "final_chair"};
    return order;
}

// Lists both spellings of an aliased role next to each other, so a role keeps its place whichever
// one the catalog or preset uses. A new role needs an entry here to avoid sorting after the listed
// ones.
const QStringList &displayOrder()
{
    static const QStringList order {"fundamentals", "market", "technical_market", "valuation",
        "news", "news_catalysts", "sentiment", "bull", "bull_researcher", "bear", "bear_researcher",
        "research_chair", "proposal", "portfolio_translator", "risk_opportunity",
        "risk_conservative", "risk_neutral", "risk_officer", "final_chair", "final_synthesizer"};
    return order;
}

bool isAnyOf(QStringView key, std::initializer_list<QStringView> keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Keeps the order in which the preset stores its plans; spelling lookups depend on it.
QStringList planKeys(const OrvexResearchPreset &preset)
{
    QStringList keys;
    for (const auto &[key, plan] : preset.roles)
        keys.append(key);
    return keys;
}

// The first of `keys`, compared as they stand, that is a spelling in `aliases`.
std::optional<QString> firstSpelledAs(const QStringList &keys, const QStringList &aliases)
{
    // The keys are the outer loop, so their order decides and not that of the aliases:
    // {"technical_market", "market"} gives "technical_market".
    for (const QString &key : keys) {
        if (aliases.contains(key))
            return key;
    }
    return std::nullopt;
}

// Zero or less on either side means no limit is stated. A model maximum of 4000 fails a role limit
// of 8000, while a maximum of 0 passes it.
bool withinLimit(qint64 modelMaximum, qint64 roleLimit)
{
    return modelMaximum <= 0 || roleLimit <= 0 || roleLimit <= modelMaximum;
}

// A setting is checked only when the plan asks for it and the model states a restriction. With an
// accepted range of 1000 to 8000, a planned budget of 500 fails and a budget of 0 passes.
bool acceptsPlanSettings(
    const OrvexResearchModelSettingsPolicy &accepted, const OrvexResearchModelSettings &planned)
{
    const QString effort = planned.reasoningEffort.value_or(QString());
    if (!effort.isEmpty() && !accepted.allowedReasoningEfforts.isEmpty()
        && !accepted.allowedReasoningEfforts.contains(effort))
        return false;
    const qint64 budget = planned.thinkingBudgetTokens.value_or(0);
    return budget <= 0 || accepted.maxThinkingBudgetTokens <= 0
        || (budget >= accepted.minThinkingBudgetTokens
            && budget <= accepted.maxThinkingBudgetTokens);
}

// Enabled state and structured output are always demanded. The role's limit and plan add
// conditions only where they exist.
bool isModelCompatible(const OrvexResearchModelEntry &model, const QStringList &aliases,
    const std::optional<OrvexResearchRoleLimit> &limit,
    const std::optional<OrvexResearchRolePlan> &plan)
{
    if (!model.enabled || !model.structuredOutputs)
        return false;
    // An empty list admits every role. Otherwise one entry in either spelling is enough.
    if (!model.allowedRoles.isEmpty()
        && std::none_of(model.allowedRoles.begin(), model.allowedRoles.end(),
            [&](const QString &allowed) { return aliases.contains(allowed.trimmed()); }))
        return false;
    // The role's token limits must fit into what the model can take, for input and output
    // separately.
    if (limit
        && (!withinLimit(model.maxContextTokens, limit->maxInputTokens)
            || !withinLimit(model.maxOutputTokens, limit->maxOutputTokens)))
        return false;
    return !plan || acceptsPlanSettings(model.settings, plan->settings);
}

// Keys in the display order by their place there, ahead of all others, which go by text.
bool comesBeforeInDisplay(const QString &left, const QString &right)
{
    // indexOf gives -1 for a key that is not listed, which the tests below tell apart from a
    // place.
    const qsizetype leftAt = displayOrder().indexOf(left);
    const qsizetype rightAt = displayOrder().indexOf(right);
    if (leftAt >= 0 && rightAt >= 0)
        return leftAt < rightAt;
    // Exactly one key is listed here and goes first. Together with the other two cases this gives
    // the consistent order that the sort needs.
    if (leftAt >= 0 || rightAt >= 0)
        return leftAt >= 0;
    return left < right;
}

// The long spelling of an aliased role; any other key trimmed.
QString canonicalRoleKey(const QString &role)
{
    // Taking the last entry needs a list that is never empty; even a blank role gives one entry,
    // the empty text.
    return orvexResearchRoleAliases(role).constLast();
}

} // namespace

// " bull " and "bull_researcher" both give {"bull", "bull_researcher"}, in table order, while
// "valuation" gives just itself. The comparison is case-sensitive.
QStringList orvexResearchRoleAliases(const QString &role)
{
    const QString key = role.trimmed();
    for (const RoleSpelling &spelling : kRoleSpellings) {
        if (key == spelling.alias || key == spelling.canonical)
            return {spelling.alias.toString(), spelling.canonical.toString()};
    }
    return {key};
}

// The catalog is asked when there is no preset and also when the preset plans neither spelling.
// With "technical_market" planned, "market" resolves to "technical_market".
QString resolveOrvexResearchRoleKey(
    const QString &role, const OrvexResearchCatalog *catalog, const OrvexResearchPreset *preset)
{
    const QStringList aliases = orvexResearchRoleAliases(role);
    std::optional<QString> spelled;
    if (preset)
        spelled = firstSpelledAs(planKeys(*preset), aliases);
    if (!spelled && catalog)
        spelled = firstSpelledAs(catalog->roles, aliases);
    return spelled.value_or(role.trimmed());
}

// Tries the given spelling first, which matters when a preset stores a plan under both. The plan
// is returned as a copy, so it does not depend on the preset's lifetime.
std::optional<OrvexResearchRolePlan> orvexResearchRolePlanFor(
    const OrvexResearchPreset &preset, const QString &role)
{
    if (const OrvexResearchRolePlan *exact = preset.planStoredUnder(role))
        return *exact;
    for (const QString &alias : orvexResearchRoleAliases(role)) {
        if (const OrvexResearchRolePlan *plan = preset.planStoredUnder(alias))
            return *plan;
    }
    return std::nullopt;
}

std::optional<OrvexResearchRoleLimit> orvexResearchRoleLimitFor(
    const OrvexResearchCatalog &catalog, const QString &role)
{
    const QStringList aliases = orvexResearchRoleAliases(role);
    for (const OrvexResearchRoleLimit &limit : catalog.roleLimits) {
        if (aliases.contains(limit.role.trimmed()))
            return limit;
    }
    return std::nullopt;
}

// An id that already starts with the provider is not prefixed twice: provider "p" gives "p/m" for
// the id "m" and for the id "p/m".
QString orvexResearchModelTargetKey(const OrvexResearchModelEntry &model)
{
    const QString id = model.id.trimmed();
    const QString provider = model.provider.trimmed();
    if (provider.isEmpty() || id.startsWith(provider + u'/'))
        return id;
    return provider + u'/' + id;
}

// The blank test comes first because a model with a blank id would otherwise equal a blank target.
bool matchesOrvexResearchModel(const OrvexResearchModelEntry &model, const QString &target)
{
    const QString wanted = target.trimmed();
    return !wanted.isEmpty()
        && (model.id.trimmed() == wanted || orvexResearchModelTargetKey(model) == wanted);
}

QString orvexResearchModelDisplayLabel(const OrvexResearchModelEntry &model)
{
    const QString targetKey = orvexResearchModelTargetKey(model);
    const QString name = model.displayName.trimmed();
    if (name.isEmpty() || name == model.id.trimmed() || name == targetKey)
        return targetKey;
    return model.displayName + QStringLiteral(" (") + targetKey + u')';
}

// Limit and plan are the same for every model, so they are looked up once before the loop.
QList<OrvexResearchModelEntry> compatibleOrvexResearchModels(
    const OrvexResearchCatalog &catalog, const OrvexResearchPreset &preset, const QString &role)
{
    const QStringList aliases = orvexResearchRoleAliases(role);
    const std::optional<OrvexResearchRoleLimit> limit = orvexResearchRoleLimitFor(catalog, role);
    const std::optional<OrvexResearchRolePlan> plan = orvexResearchRolePlanFor(preset, role);
    QList<OrvexResearchModelEntry> compatible;
    for (const OrvexResearchModelEntry &model : catalog.models) {
        if (isModelCompatible(model, aliases, limit, plan))
            compatible.append(model);
    }
    return compatible;
}

QStringList selectedOrvexResearchRoles(const OrvexResearchCatalog &catalog,
    const OrvexResearchPreset &preset, const QStringList &selectedAnalysts)
{
    // Both spellings of the required analysts go in first, so they stay selected even when the
    // caller passes no analysts.
    QStringList selected = orvexResearchRoleAliases(QStringLiteral("fundamentals"))
        + orvexResearchRoleAliases(QStringLiteral("market"));
    for (const QString &analyst : selectedAnalysts)
        selected += orvexResearchRoleAliases(analyst);

    const QStringList planned = planKeys(preset);
    // The catalog's list comes first, then the plan's keys, then the built-in order, which is
    // reached only when both are empty.
    QStringList candidates = !catalog.roles.isEmpty() ? catalog.roles
        : !planned.isEmpty()                          ? planned
                                                      : defaultRoleOrder();
    // Adds planned keys the catalog does not list, including those it lists under the other
    // spelling.
    for (const QString &key : planned) {
        if (!candidates.contains(key))
            candidates.append(key);
    }

    QStringList taken;
    for (const QString &candidate : candidates) {
        const QString key = candidate.trimmed();
        // Once the preset plans anything, a candidate needs a plan under its own spelling. If the
        // catalog lists "market" and the preset plans "technical_market", both are candidates, but
        // only the planned one is taken.
        if (key.isEmpty() || taken.contains(key)
            || (isOrvexResearchAnalystRole(key) && !selected.contains(key))
            || (!planned.isEmpty() && !preset.planStoredUnder(key)))
            continue;
        taken.append(key);
    }
    std::stable_sort(taken.begin(), taken.end(), comesBeforeInDisplay);
    return taken;
}

// Decides on the long spelling, so "news" counts just as "news_catalysts" does.
bool isOrvexResearchAnalystRole(const QString &role)
{
    return isAnyOf(canonicalRoleKey(role),
        {u"fundamentals", u"technical_market", u"valuation", u"news_catalysts", u"sentiment"});
}

bool isRequiredOrvexResearchAnalyst(const QString &role)
{
    return isAnyOf(canonicalRoleKey(role), {u"fundamentals", u"technical_market"});
}

QString orvexResearchRoleLabel(const QString &role)
{
    static constexpr std::pair<QStringView, QStringView> labels[] {
        {u"fundamentals", u"Fundamentals"},
        {u"technical_market", u"Market and technicals"},
        {u"valuation", u"Valuation"},
        {u"news_catalysts", u"News and catalysts"},
        {u"sentiment", u"News sentiment"},
        {u"bull_researcher", u"Bull case"},
        {u"bear_researcher", u"Bear case"},
        {u"research_chair", u"Debate chair"},
        {u"portfolio_translator", u"Proposal"},
        {u"risk_opportunity", u"Opportunity risk"},
        {u"risk_conservative", u"Conservative risk"},
        {u"risk_neutral", u"Neutral risk"},
        {u"risk_officer", u"Risk review"},
        {u"final_synthesizer", u"Final synthesis"},
    };
    const QString key = canonicalRoleKey(role);
    // Has to come before the fallback below, which reads the first character.
    if (key.isEmpty())
        return QStringLiteral("Role");
    for (const auto &[canonical, label] : labels) {
        if (key == canonical)
            return label.toString();
    }
    // A role without a label is made readable from its key: "macro_view" becomes "Macro view".
    QString spoken = key;
    spoken.replace(u'_', u' ');
    spoken[0] = spoken[0].toUpper();
    return spoken;
}

// Analysts without a line of their own, "valuation" among them, get the general text at the end.
QString orvexResearchAnalystSubtitle(const QString &role)
{
    const QString key = canonicalRoleKey(role);
    if (key == u"fundamentals")
        return QStringLiteral("Statements, ratios, insider filings, and OrvexQuality (required)");
    if (key == u"technical_market")
        return QStringLiteral("Price history, volume, and technical regime (required)");
    if (key == u"news_catalysts")
        return QStringLiteral("Recent company headlines, filings, and catalysts (optional)");
    if (key == u"sentiment")
        return QStringLiteral(
            "News sentiment, ownership, and insider tone \u2014 not social media (optional)");
    return QStringLiteral("Specialist analyst coverage");
}

} // namespace orvex
