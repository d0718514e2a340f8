/*
 * Turns the integer amounts of a preflight into dollar texts, its reasons into sentences, and a
 * role's limits and prices into a cost bound. Both money inputs, a 64-bit integer and a decimal
 * text of any length, become a sign with plain digits and are then printed by one shared routine.
 * A preview's amounts count only after it passes the test for being priced, which the largest-call
 * and per-role lookups run first. The per-role lookup tries its sources in a fixed order: preview,
 * cached bounds, then a calculation from catalog and preset. A missing or non-positive amount is
 * treated as unknown rather than as free.
 */
#include "app/research/builder/orvex_research_costs.h"

#include "app/research/builder/orvex_research_model_assignments.h"

#include <algorithm>

namespace orvex {

namespace {

// Rates are given per million tokens, so a token count times a rate must be divided by this to
// give micro-USD.
constexpr qint64 kTokensPerRateUnit = 1'000'000;

// Sign and plain digits (no leading zeros) of an integer text, or nothing when it is not one.
struct DecimalAmount {
    bool negative = false;
    QString digits;
};

// Works on text so that amounts beyond 64 bits keep every digit. "-007" gives a negative "7"; an
// empty text, a lone "+" and "1.5" give nothing. Blanks are not skipped, so the caller trims
// first.
std::optional<DecimalAmount> decimalAmountOf(QStringView text)
{
    DecimalAmount amount;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        amount.negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Stops at one digit, so "000" becomes "0" and not an empty text.
    while (text.size() > 1 && text.front() == u'0')
        text = text.mid(1);
    amount.digits = text.toString();
    // Zero carries no sign; otherwise "-0" would print as "-$0.00".
    if (amount.digits == u"0")
        amount.negative = false;
    return amount;
}

DecimalAmount decimalAmountOf(qint64 value)
{
    // The negation is done unsigned because the lowest qint64 has no positive counterpart:
    // -9223372036854775808 gives 9223372036854775808 here, where a signed negation would overflow.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    return {value < 0, QString::number(magnitude)};
}

// Places the decimal point six digits from the right. 1500000 splits into "1" and "500000" and
// gives "$1.50"; 1000 is padded to "0001000" and gives "$0.001".
QString dollarsOf(const DecimalAmount &amount)
{
    // Seven places are six decimals plus one whole digit, so the whole part is never empty, even
    // for the amount 0.
    const QString padded = amount.digits.rightJustified(7, u'0');
    const qsizetype wholeLength = padded.size() - 6;
    QString whole = padded.left(wholeLength);
    // Only the padding can lead with zeros here; keep one digit.
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    QString fraction = padded.mid(wholeLength);
    // Drops trailing zeros but keeps two decimals, so "500000" shrinks to "50" and "001000" to
    // "001". No nonzero digit is lost to rounding.
    while (fraction.size() > 2 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return (amount.negative ? QStringLiteral("-$") : QStringLiteral("$")) + whole + u'.' + fraction;
}

bool isPricingReasonText(const QString &text)
{
    return text == u"price_unavailable" || text == u"pricing_unavailable";
}

// Prefers the first attempt and falls back to the stage's worst case. The result can still be zero
// or less, so callers must test it.
qint64 roleBoundOf(const OrvexResearchResolvedRole &role)
{
    return role.firstAttemptMicroUsd > 0 ? role.firstAttemptMicroUsd : role.stageWorstCaseMicroUsd;
}

// Gives an empty text for the unknown reason, so callers sort that one out beforehand. There is no
// default branch, which lets a compiler warn when a new enumerator has no sentence.
QString knownReasonMessage(OrvexResearchPreflightReason reason)
{
    using Reason = OrvexResearchPreflightReason;
    switch (reason) {
    case Reason::aiEntitlementRequired:
        return QStringLiteral("AI generation entitlement is required for this account.");
    case Reason::pilotInvitationRequired:
        return QStringLiteral("Pilot membership is required to start new OrvexResearch runs.");
    case Reason::generationPaused:
        return QStringLiteral(
            "OrvexResearch run generation is currently paused by operator policy.");
    case Reason::unsupportedInstrument:
        return QStringLiteral(
            "Only verified active US common equities are eligible for OrvexResearch.");
    case Reason::instrumentCheckUnavailable:
        return QStringLiteral("Instrument verification is currently unavailable for this symbol.");
    case Reason::catalogUnavailable:
        return QStringLiteral("Server generation catalog configuration is currently unavailable.");
    case Reason::pricingUnavailable:
        return QStringLiteral(
            "Model pricing snapshot is unavailable for one or more selected roles.");
    case Reason::modelPlanUnavailable:
        return QStringLiteral("Selected preset or model overrides cannot be resolved against the "
                              "active catalog.");
    case Reason::budgetBelowFirstCall:
        return QStringLiteral("Run budget cap is below the largest single-call primary bound.");
    case Reason::budgetBelowInitialPass:
        return QStringLiteral("Run budget cap is below the initial-pass primary upper bound.");
    case Reason::ownerDailyBudgetShortfall:
        return QStringLiteral("Remaining owner daily budget is below the effective run cap.");
    case Reason::ownerLifetimeBudgetShortfall:
        return QStringLiteral(
            "Remaining owner pilot lifetime budget is below the effective run cap.");
    case Reason::quotaUnavailable:
        return QStringLiteral("Run quota or budget capacity is currently unavailable.");
    case Reason::preflightSigningUnavailable:
        return QStringLiteral("Server preflight signing service is currently unavailable.");
    case Reason::unknown:
        break;
    }
    return {};
}

// Matches the server's reason codes exactly, case included, and expects trimmed text. A code
// without its own sentence is still shown: "region_blocked" gives "Preflight blocked (region
// blocked)."
QString rawReasonMessage(const QString &text)
{
    using Reason = OrvexResearchPreflightReason;
    if (text.isEmpty())
        return QStringLiteral("Preflight check did not pass. Review configuration and retry.");
    if (text == u"generation_configuration_unavailable")
        return QStringLiteral("Server generation catalog or pricing configuration is unavailable.");
    if (text == u"policy_unavailable")
        return QStringLiteral("Admission policy service is currently unavailable.");
    if (text == u"instrument_classification_unavailable")
        return knownReasonMessage(Reason::instrumentCheckUnavailable);
    if (text == u"price_unavailable")
        return knownReasonMessage(Reason::pricingUnavailable);
    if (text == u"owner_budget_unavailable")
        return QStringLiteral("Owner budget ledger is currently unavailable.");
    if (text == u"global_daily_budget_shortfall")
        return QStringLiteral("Global daily OrvexResearch budget has been exhausted.");
    if (text == u"owner_active_run_limit")
        return QStringLiteral("You have reached the maximum number of concurrent active runs.");
    if (text == u"global_active_run_limit")
        return QStringLiteral("Global concurrent OrvexResearch run capacity is currently full.");
    if (text == u"submission_rate_limited")
        return QStringLiteral(
            "Too many run submissions in the current rate window. Please wait briefly.");
    if (text == u"preflight_required" || text == u"new_research_preflight_required")
        return QStringLiteral("Preflight revision expired or configuration changed. Re-run "
                              "preflight before starting.");
    return QStringLiteral("Preflight blocked (") + QString(text).replace(u'_', u' ')
        + QStringLiteral(").");
}

// Takes the first matching role with a positive bound. A match without one does not end the
// search, and an unpriced preview gives nothing at all.
std::optional<qint64> boundFromPreview(
    const OrvexResearchPreflightPreview &preview, const QString &key, const QString &role)
{
    if (!isOrvexResearchPreflightPriced(preview))
        return std::nullopt;
    for (const OrvexResearchResolvedRole &resolved : preview.roles) {
        // With neither catalog nor preset passed, the resolver just trims. The three tests
        // therefore compare the trimmed text, the text as it stands and the wire name of the
        // role's enum value.
        const bool sameRole = resolveOrvexResearchRoleKey(resolved.roleText) == key
            || resolved.roleText == role
            || QString::fromLatin1(research::wireName(resolved.role)) == role;
        if (sameRole && roleBoundOf(resolved) > 0)
            return roleBoundOf(resolved);
    }
    return std::nullopt;
}

// Looks under the trimmed key first, then under the role as given. A stored zero or negative bound
// counts as absent, so the search goes on.
std::optional<qint64> cachedBound(
    const QMap<QString, qint64> &cachedRoleBounds, const QString &key, const QString &role)
{
    for (const QString &name : {key, role}) {
        const auto found = cachedRoleBounds.constFind(name);
        if (found != cachedRoleBounds.constEnd() && *found > 0)
            return *found;
    }
    return std::nullopt;
}

// An override with a blank model id does not count, and the plan's primary model is used instead.
// The result is trimmed and may be empty, which the caller has to handle.
QString modelTargetFor(const QMap<QString, OrvexResearchRoleOverride> &roleOverrides,
    const OrvexResearchRolePlan &plan, const QString &key, const QString &role)
{
    auto override = roleOverrides.constFind(key);
    if (override == roleOverrides.constEnd())
        override = roleOverrides.constFind(role);
    if (override != roleOverrides.constEnd()) {
        const QString target = override->modelId.trimmed();
        if (!target.isEmpty())
            return target;
    }
    return plan.primaryModel.trimmed();
}

// ceil(Σ tokens × rate / 1,000,000) + per-call amount, or nothing when it leaves 64 bits.
std::optional<qint64> pricedBound(
    const OrvexResearchRoleLimit &limit, const OrvexResearchModelPricing &pricing)
{
    // Takes the dearer of the two input rates, so the bound holds whether or not input is served
    // from a cache.
    const qint64 inputRate
        = std::max(pricing.inputMicroUsdPerMillion, pricing.cachedInputMicroUsdPerMillion);
    if (inputRate <= 0 && pricing.outputMicroUsdPerMillion <= 0
        && pricing.perCallFixedMicroUsd <= 0)
        return std::nullopt;
    const std::pair<qint64, qint64> terms[] = {{limit.maxInputTokens, inputRate},
        {limit.maxOutputTokens, pricing.outputMicroUsdPerMillion},
        {limit.maxReasoningTokens, pricing.reasoningMicroUsdPerMillion}};
    // Starting at 999,999 makes the integer division below round up. For 3 tokens at a rate of
    // 500,000 the sum is 1,500,000 + 999,999 = 2,499,999, which divides to 2 micro-USD instead of
    // 1.
    qint64 sum = kTokensPerRateUnit - 1;
    for (const auto &[tokens, rate] : terms) {
        qint64 product = 0;
        // The builtins return true when the exact result does not fit. Giving up then matters,
        // since a wrapped sum could pass for a small bound.
        if (__builtin_mul_overflow(tokens, rate, &product)
            || __builtin_add_overflow(sum, product, &sum))
            return std::nullopt;
    }
    qint64 bound = 0;
    // The per-call amount is already in micro-USD, so it joins after the division.
    if (__builtin_add_overflow(sum / kTokensPerRateUnit, pricing.perCallFixedMicroUsd, &bound))
        return std::nullopt;
    return bound > 0 ? std::optional(bound) : std::nullopt;
}

} // namespace

// The sources rank as unknown flag, integer, exact text. The text path carries amounts no qint64
// can hold: "12345678901234567890123" gives "$12345678901234567.890123".
QString formatOrvexResearchMicroUsd(
    std::optional<qint64> microUsd, const OrvexResearchMicroUsdFormat &format)
{
    static const QString unknown = QStringLiteral("Unknown");
    if (format.costUnknown)
        return unknown;
    if (microUsd)
        return dollarsOf(decimalAmountOf(*microUsd));
    if (!format.exactMicroUsd)
        return unknown;
    const std::optional<DecimalAmount> exact
        = decimalAmountOf(QStringView(*format.exactMicroUsd).trimmed());
    return exact ? dollarsOf(*exact) : unknown;
}

// The unlimited flag wins over any cap passed with it. A missing, zero or negative cap is called
// unavailable; 2,500,000 gives "$2.50 effective cap".
QString formatOrvexResearchBudgetPolicy(
    bool budgetUnlimited, std::optional<qint64> effectiveCapMicroUsd)
{
    if (budgetUnlimited)
        return QStringLiteral("Unlimited (server policy)");
    if (!effectiveCapMicroUsd || *effectiveCapMicroUsd <= 0)
        return QStringLiteral("Cap unavailable");
    return formatOrvexResearchMicroUsd(effectiveCapMicroUsd) + QStringLiteral(" effective cap");
}

// Looks for a pricing reason in the single fields and in the lists before it considers any amount,
// because one such reason overrules positive numbers beside it.
bool isOrvexResearchPreflightPriced(const OrvexResearchPreflightPreview &preview)
{
    constexpr auto pricing = OrvexResearchPreflightReason::pricingUnavailable;
    if (preview.reason == pricing || preview.reasons.contains(pricing))
        return false;
    if (preview.reasonText && isPricingReasonText(*preview.reasonText))
        return false;
    if (std::any_of(preview.reasonTexts.cbegin(), preview.reasonTexts.cend(), isPricingReasonText))
        return false;
    // One positive amount is enough: the budget's initial pass, or failing that either amount of
    // any role.
    if (preview.budget.initialPassMicroUsd > 0)
        return true;
    return std::any_of(
        preview.roles.cbegin(), preview.roles.cend(), [](const OrvexResearchResolvedRole &role) {
            return role.firstAttemptMicroUsd > 0 || role.stageWorstCaseMicroUsd > 0;
        });
}

// The budget's own first-call figure is taken as it stands. Otherwise both amounts of each role
// compete: roles with 200/500 and 300/0 give 500.
std::optional<qint64> orvexResearchLargestSingleCallMicroUsd(
    const OrvexResearchPreflightPreview &preview)
{
    if (!isOrvexResearchPreflightPriced(preview))
        return std::nullopt;
    if (preview.budget.firstCallMicroUsd > 0)
        return preview.budget.firstCallMicroUsd;
    qint64 largest = 0;
    for (const OrvexResearchResolvedRole &role : preview.roles)
        largest = std::max({largest, role.firstAttemptMicroUsd, role.stageWorstCaseMicroUsd});
    return largest > 0 ? std::optional(largest) : std::nullopt;
}

// Any reason other than unknown settles the sentence and the text is ignored. An absent reason is
// handled like unknown, and an absent or blank text ends in the general "did not pass" sentence.
QString orvexResearchReadinessReasonMessage(
    std::optional<OrvexResearchPreflightReason> reason, const std::optional<QString> &reasonText)
{
    if (reason && *reason != OrvexResearchPreflightReason::unknown)
        return knownReasonMessage(*reason);
    return rawReasonMessage(reasonText.value_or(QString()).trimmed());
}

std::optional<qint64> orvexResearchRolePrimaryBoundMicroUsd(
    const QMap<QString, qint64> &cachedRoleBounds, const OrvexResearchCatalog *catalog,
    const OrvexResearchPreset *preset, const OrvexResearchPreflightPreview *preview,
    const QString &role, const QMap<QString, OrvexResearchRoleOverride> &roleOverrides)
{
    const QString key = resolveOrvexResearchRoleKey(role);
    // A preview that is unpriced or has no positive bound for this role does not end the lookup;
    // the cached bounds are tried next.
    if (preview) {
        if (const auto bound = boundFromPreview(*preview, key, role))
            return bound;
    }
    if (const auto bound = cachedBound(cachedRoleBounds, key, role))
        return bound;
    // The calculation needs limits from the catalog and a plan from the preset, so either null
    // pointer ends the lookup.
    if (!catalog || !preset)
        return std::nullopt;
    const std::optional<OrvexResearchRoleLimit> limit = orvexResearchRoleLimitFor(*catalog, key);
    const std::optional<OrvexResearchRolePlan> plan = orvexResearchRolePlanFor(*preset, key);
    if (!limit || !plan)
        return std::nullopt;
    const QString target = modelTargetFor(roleOverrides, *plan, key, role);
    if (target.isEmpty())
        return std::nullopt;
    // Takes the first model in catalog order whose trimmed id or "provider/model" key equals the
    // target, as overrides and plans may use either form.
    const auto model = std::find_if(catalog->models.cbegin(), catalog->models.cend(),
        [&](const OrvexResearchModelEntry &entry) {
            return entry.id.trimmed() == target || orvexResearchModelTargetKey(entry) == target;
        });
    if (model == catalog->models.cend())
        return std::nullopt;
    return pricedBound(*limit, model->pricing);
}

} // namespace orvex
