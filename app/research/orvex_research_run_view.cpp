/*
 * Builds the snapshot of a run from a JSON answer that may be nested or flat and may use either of
 * several key names. The configuration, versions and accounting are each read from their own
 * object if there is one, and otherwise from the run object itself. Some values stand in for
 * others, so the order of steps counts: the configuration is read before the symbol, and the
 * creation time before the times that fall back on it. The reducer then takes generation,
 * revision, status and final artifact from the result.
 */
#include "app/research/orvex_research_run_view.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using research::at;
using research::firstNonNull;
using research::textOr;
using research::textOrNone;

namespace {

// Keeps a missing text apart from one that is there: no text gives no value, while a text that is
// present goes through fromWire.
template<research::WireEnum Enum>
std::optional<Enum> mappedOrNone(const std::optional<QString> &raw)
{
    return raw ? std::optional<Enum>(research::fromWire<Enum>(*raw)) : std::nullopt;
}

// A missing value stays unset here. Generation and revision call fromDynamic directly instead, so
// they always hold a view.
std::optional<OrvexResearchIntegerView> optionalIntegerView(const json::Value *value)
{
    return value ? std::optional(OrvexResearchIntegerView::fromDynamic(value)) : std::nullopt;
}

// A stage count: a number truncated, an integer text, anything else 0.
qint64 stageCount(const json::Value &value)
{
    // A JSON null is passed on as no value, the same way a missing key is.
    return research::asInt(value.is_null() ? nullptr : &value);
}

} // namespace

OrvexResearchAccountingView OrvexResearchAccountingView::fromJson(const json::Object &object)
{
    OrvexResearchAccountingView accounting;
    accounting.budgetUnlimited = research::booleanOr(at(object, "budget_unlimited"), false);
    accounting.budgetPolicyChanged
        = research::booleanOr(at(object, "budget_policy_changed"), false);
    // The amounts stay unset when not given, so an unknown cost is not taken for a cost of 0.
    accounting.effectiveCapMicroUsd = research::asNullableInt(
        firstNonNull(object, {"effective_cap_micro_usd", "effective_budget"}));
    accounting.actualCostMicroUsd = research::asNullableInt(at(object, "actual_cost_micro_usd"));
    accounting.exactActualCostMicroUsd = textOrNone(at(object, "exact_actual_cost_micro_usd"));
    accounting.costUnknown = research::booleanOr(at(object, "cost_unknown"), false);
    accounting.quarantined = research::booleanOr(
        firstNonNull(object, {"quarantined", "accounting_quarantined"}), false);
    return accounting;
}

OrvexResearchVersionTuple OrvexResearchVersionTuple::fromJson(const json::Object &object)
{
    const json::Object &preset = research::asObject(at(object, "preset"));
    const json::Object &configPreset
        = research::asObject(at(research::asObject(at(object, "config")), "preset"));
    // Looks for the flat key, then in "preset", then in "config.preset", and gives an empty text
    // when none has it. Each key is searched by itself, so the id may come from the flat
    // "preset_id" and the version from the nested preset. When the caller passes a "versions"
    // object, all three places are looked up inside it and not in the run around it.
    const auto firstOf = [&](std::string_view key, std::string_view presetKey) {
        const json::Value *value = at(object, key);
        if (!value)
            value = at(preset, presetKey);
        if (!value)
            value = at(configPreset, presetKey);
        return textOr(value);
    };
    OrvexResearchVersionTuple versions;
    versions.catalogRevision = textOr(at(object, "catalog_revision"));
    versions.priceSnapshotRevision
        = textOr(firstNonNull(object, {"price_snapshot_revision", "price_revision"}));
    versions.graphVersion = textOr(firstNonNull(object, {"graph_version", "graph_revision"}));
    versions.promptBundleVersion
        = textOr(firstNonNull(object, {"prompt_bundle_version", "prompt_version"}));
    versions.presetId = firstOf("preset_id", "id");
    versions.presetVersion = firstOf("preset_version", "version");
    return versions;
}

OrvexResearchRunView OrvexResearchRunView::fromJson(const json::Object &object)
{
    OrvexResearchRunView run;
    run.id = textOr(at(object, "id"));
    // Has to come before the symbol, which falls back on the configuration's when the run has none
    // of its own.
    run.config = OrvexResearchRunConfig::fromJson(research::objectOrSelf(object, "config"));
    run.symbol = textOr(at(object, "symbol"), run.config.symbol);
    run.parentRunId = textOrNone(at(object, "parent_run_id"));
    run.rawInputMode = textOr(at(object, "input_mode"));
    run.inputMode = research::fromWire<OrvexResearchInputMode>(run.rawInputMode);
    run.rawStatus = textOr(at(object, "status"));
    run.status = research::fromWire<OrvexResearchRunStatus>(run.rawStatus);
    run.rawValidity = textOr(firstNonNull(object, {"validity_state", "validity"}));
    run.validity = research::fromWire<OrvexResearchValidityState>(run.rawValidity);
    run.rawRecommendation
        = textOrNone(firstNonNull(object, {"recommendation_status", "recommendation"}));
    run.recommendation = mappedOrNone<OrvexResearchRecommendationStatus>(run.rawRecommendation);
    run.rawTerminalCategory = textOrNone(firstNonNull(object, {"terminal_category", "end_reason"}));
    run.terminalCategory = mappedOrNone<OrvexResearchErrorCategory>(run.rawTerminalCategory);
    run.configHash = textOr(at(object, "config_hash"));
    // Kept as raw JSON, with no mapping of what is inside.
    run.resolvedPlan = research::asObject(firstNonNull(object, {"resolved_plan", "model_plan"}));
    run.versions = OrvexResearchVersionTuple::fromJson(research::objectOrSelf(object, "versions"));
    run.generation = OrvexResearchIntegerView::fromDynamic(at(object, "generation"));
    run.revision
        = OrvexResearchIntegerView::fromDynamic(firstNonNull(object, {"revision", "event_cursor"}));
    run.accounting
        = OrvexResearchAccountingView::fromJson(research::objectOrSelf(object, "accounting"));
    // A text here wins even when it is empty, so finalArtifactId can be set and empty; the reducer
    // checks for both. Anything else falls back on the last entry of "artifact_ids": a1, a2 gives
    // a2, and an empty list leaves it unset.
    const json::Value *finalArtifact = at(object, "final_artifact_id");
    if (finalArtifact && finalArtifact->is_string()) {
        run.finalArtifactId = json::toQString(finalArtifact->get_string());
    } else {
        const QStringList artifactIds = research::asStringList(at(object, "artifact_ids"));
        if (!artifactIds.isEmpty())
            run.finalArtifactId = artifactIds.last();
    }
    // Read first because the cutoff, deadline and update times below take this raw text when their
    // own is missing. A deadline equal to the creation time may therefore mean that none was
    // given.
    run.rawCreatedAt = textOr(at(object, "created_at"));
    run.createdAt = research::asUtcTime(run.rawCreatedAt);
    run.rawEvidenceCutoff
        = textOr(firstNonNull(object, {"evidence_cutoff", "cutoff"}), run.rawCreatedAt);
    run.evidenceCutoff = research::asUtcTime(run.rawEvidenceCutoff);
    run.rawDeadlineAt = textOr(at(object, "deadline_at"), run.rawCreatedAt);
    run.deadlineAt = research::asUtcTime(run.rawDeadlineAt);
    run.rawUpdatedAt = textOr(at(object, "updated_at"), run.rawCreatedAt);
    run.updatedAt = research::asUtcTime(run.rawUpdatedAt);
    // Has no fallback on the creation time, so a run that has not finished does not look
    // completed.
    run.rawCompletedAt = textOrNone(at(object, "completed_at"));
    if (run.rawCompletedAt)
        run.completedAt = research::asNullableUtcTime(*run.rawCompletedAt);
    for (const auto &entry : research::asObject(at(object, "stage_counts")))
        run.stageCounts.set(json::toQString(entry.key()), stageCount(entry.value()));
    run.lifetimeAttempts = optionalIntegerView(at(object, "lifetime_attempts"));
    run.maxLifetimeAttempts = optionalIntegerView(at(object, "max_lifetime_attempts"));
    return run;
}

// The default covers `unknown` and any status not listed, so a run with an unrecognized status
// counts as still going. A new final status has to be added here, or applyOrvexResearchSnapshot
// goes on connecting for a run that has ended.
bool isTerminalRunStatus(OrvexResearchRunStatus status)
{
    switch (status) {
    case OrvexResearchRunStatus::succeeded:
    case OrvexResearchRunStatus::failed:
    case OrvexResearchRunStatus::canceled:
    case OrvexResearchRunStatus::expired:
        return true;
    default:
        return false;
    }
}

bool OrvexResearchRunView::isTerminal() const
{
    return isTerminalRunStatus(status);
}

} // namespace orvex
