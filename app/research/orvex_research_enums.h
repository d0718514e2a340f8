/*
 * Pairs each enumeration of the research service with the texts that stand for its members on the
 * wire. The link is position alone: the text at index n belongs to the member with value n, so
 * members and texts must be added, removed or moved together. In each enumeration `unknown` comes
 * last and has no text, which makes the array one shorter than the member list. An array declared
 * longer than its list still compiles and ends in empty texts, so the count needs the same care as
 * the order.
 */
#pragma once

#include "app/research/orvex_research_wire_enum.h"

#include <array>
#include <string_view>

// The enumerations of the research service, members in the order of their wire texts.
namespace orvex {

enum class OrvexResearchRunStatus {
    queued,
    running,
    canceling,
    canceled,
    succeeded,
    failed,
    expired,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchRunStatus> {
    // For example, "canceling" is at index 2 and `canceling` has the value 2. Swapping two texts
    // here would still compile and would silently exchange two states.
    static constexpr std::array<std::string_view, 7> names {
        "queued", "running", "canceling", "canceled", "succeeded", "failed", "expired"};
    // Refers to the member by name, not by index, so it stays right when the list is reordered.
    // Only the run and stage statuses define it; the error category also has a "canceled" text but
    // no such constant.
    static constexpr OrvexResearchRunStatus britishCanceled = OrvexResearchRunStatus::canceled;
};

// Values are not interchangeable with the run status even where the names agree: `canceled` is 9
// here and 3 there, so converting between the two needs a mapping by name, not a cast.
enum class OrvexResearchStageStatus {
    queued,
    pending,
    blocked,
    ready,
    running,
    retrying,
    succeeded,
    failed,
    skipped,
    canceled,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchStageStatus> {
    static constexpr std::array<std::string_view, 10> names {"queued", "pending", "blocked",
        "ready", "running", "retrying", "succeeded", "failed", "skipped", "canceled"};
    static constexpr OrvexResearchStageStatus britishCanceled = OrvexResearchStageStatus::canceled;
};

enum class OrvexResearchValidityState {
    pending,
    actionable,
    valid,
    degraded,
    abstained,
    invalid,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchValidityState> {
    static constexpr std::array<std::string_view, 6> names {
        "pending", "actionable", "valid", "degraded", "abstained", "invalid"};
};

// `abstained` also occurs in the validity state, but with the value 4 there and 5 here.
enum class OrvexResearchRecommendationStatus {
    buy,
    hold,
    sell,
    avoid,
    recommended,
    abstained,
    unavailable,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchRecommendationStatus> {
    static constexpr std::array<std::string_view, 7> names {
        "buy", "hold", "sell", "avoid", "recommended", "abstained", "unavailable"};
};

enum class OrvexResearchInputMode { refresh, saved, unknown };
template<>
struct OrvexResearchWireNames<OrvexResearchInputMode> {
    static constexpr std::array<std::string_view, 2> names {"refresh", "saved"};
};

enum class OrvexResearchPresetId { economy, fast, balanced, thorough, deep, unknown };
template<>
struct OrvexResearchWireNames<OrvexResearchPresetId> {
    static constexpr std::array<std::string_view, 5> names {
        "economy", "fast", "balanced", "thorough", "deep"};
};

enum class OrvexResearchFallbackPolicy { disabled, presetFallbacks, unknown };
template<>
struct OrvexResearchWireNames<OrvexResearchFallbackPolicy> {
    // The texts use underscores where the members use capitals, so a text cannot be taken from the
    // member's name and has to be listed.
    static constexpr std::array<std::string_view, 2> names {"disabled", "preset_fallbacks"};
};

enum class OrvexResearchHorizonUnit { sessions, days, weeks, months, quarters, years, unknown };
template<>
struct OrvexResearchWireNames<OrvexResearchHorizonUnit> {
    static constexpr std::array<std::string_view, 6> names {
        "sessions", "days", "weeks", "months", "quarters", "years"};
};

enum class OrvexResearchHorizonStyle { trading, investing, unknown };
template<>
struct OrvexResearchWireNames<OrvexResearchHorizonStyle> {
    static constexpr std::array<std::string_view, 2> names {"trading", "investing"};
};

// The order carries meaning beyond the wire texts: isAnalyst relies on the analyst roles standing
// first, with `technicalMarket` as the last of them.
enum class OrvexResearchRoleId {
    fundamentals,
    valuation,
    sentiment,
    newsCatalysts,
    technicalMarket,
    bullResearcher,
    bearResearcher,
    researchChair,
    portfolioTranslator,
    riskOfficer,
    finalSynthesizer,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchRoleId> {
    static constexpr std::array<std::string_view, 11> names {"fundamentals", "valuation",
        "sentiment", "news_catalysts", "technical_market", "bull_researcher", "bear_researcher",
        "research_chair", "portfolio_translator", "risk_officer", "final_synthesizer"};
};

// The five analyst roles; the debate, chair, proposal and risk roles are not analysts.
constexpr bool isAnalyst(OrvexResearchRoleId role)
{
    // Compares declaration order: `newsCatalysts` is 3 and passes the bound of 4, while
    // `bullResearcher` at 5 and `unknown` at 11 do not. A new analyst role belongs before
    // `technicalMarket`, or the bound must move with it.
    return role <= OrvexResearchRoleId::technicalMarket;
}

// The analyst nodes follow the same order as the analyst roles but start one place later, after
// `evidence`: the valuation role is 1 and its node is 2. A direct cast from role to node would
// therefore be off by one.
enum class OrvexResearchNodeKey {
    evidence,
    analystFundamentals,
    analystValuation,
    analystSentiment,
    analystNewsCatalysts,
    analystTechnicalMarket,
    debate,
    researchChair,
    proposal,
    risk,
    finalDossier,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchNodeKey> {
    // The analyst texts join prefix and role with a dot, while an underscore separates words
    // within a name, as in "analyst.news_catalysts".
    static constexpr std::array<std::string_view, 11> names {"evidence", "analyst.fundamentals",
        "analyst.valuation", "analyst.sentiment", "analyst.news_catalysts",
        "analyst.technical_market", "debate", "research_chair", "proposal", "risk",
        "final_dossier"};
};

enum class OrvexResearchErrorCategory {
    invalidConfig,
    unsupportedInstrument,
    quotaExceeded,
    budgetExhausted,
    providerAuth,
    providerRateLimit,
    providerUnavailable,
    timeout,
    schemaInvalid,
    citationInvalid,
    numericInvalid,
    evidenceUnavailable,
    canceled,
    internal,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchErrorCategory> {
    static constexpr std::array<std::string_view, 14> names {"invalid_config",
        "unsupported_instrument", "quota_exceeded", "budget_exhausted", "provider_auth",
        "provider_rate_limit", "provider_unavailable", "timeout", "schema_invalid",
        "citation_invalid", "numeric_invalid", "evidence_unavailable", "canceled", "internal"};
};

// Why the service would not (or not yet) run a configuration.
enum class OrvexResearchPreflightReason {
    aiEntitlementRequired,
    pilotInvitationRequired,
    generationPaused,
    unsupportedInstrument,
    instrumentCheckUnavailable,
    catalogUnavailable,
    pricingUnavailable,
    modelPlanUnavailable,
    budgetBelowFirstCall,
    budgetBelowInitialPass,
    ownerDailyBudgetShortfall,
    ownerLifetimeBudgetShortfall,
    quotaUnavailable,
    preflightSigningUnavailable,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchPreflightReason> {
    // Some texts recur in other enumerations at other positions: "unsupported_instrument" is index
    // 3 here and 1 among the error categories. A text can be mapped only once the enumeration it
    // belongs to is known.
    static constexpr std::array<std::string_view, 14> names {"ai_entitlement_required",
        "pilot_invitation_required", "generation_paused", "unsupported_instrument",
        "instrument_check_unavailable", "catalog_unavailable", "pricing_unavailable",
        "model_plan_unavailable", "budget_below_first_call", "budget_below_initial_pass",
        "owner_daily_budget_shortfall", "owner_lifetime_budget_shortfall", "quota_unavailable",
        "preflight_signing_unavailable"};
};

} // namespace orvex
