#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_run_config.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What a research run may be made of, read before any money is committed: presets, assignable
// models, per-role limits and the admission policy. Parsing never fails; every field has a
// default. Money is integer micro-USD. A token limit of 0 means that none is stated.
namespace orvex {

// Prices of one model.
struct ORVEX_APP_EXPORT OrvexResearchModelPricing {
    qint64 inputMicroUsdPerMillion = 0;
    qint64 cachedInputMicroUsdPerMillion = 0;
    qint64 outputMicroUsdPerMillion = 0;
    qint64 reasoningMicroUsdPerMillion = 0;
    qint64 perCallFixedMicroUsd = 0;

    static OrvexResearchModelPricing fromJson(const json::Object &object);

    bool operator==(const OrvexResearchModelPricing &) const = default;
};

// Which settings a model accepts.
struct ORVEX_APP_EXPORT OrvexResearchModelSettingsPolicy {
    QStringList allowedReasoningEfforts;
    qint64 minThinkingBudgetTokens = 0;
    qint64 maxThinkingBudgetTokens = 0;

    static OrvexResearchModelSettingsPolicy fromJson(const json::Object &object);

    bool operator==(const OrvexResearchModelSettingsPolicy &) const = default;
};

// Limits of one role, keyed as the server spells the role.
struct ORVEX_APP_EXPORT OrvexResearchRoleLimit {
    QString role;
    qint64 maxInputTokens = 0;
    qint64 maxOutputTokens = 0;
    qint64 maxReasoningTokens = 0;
    qint64 stageTimeoutSeconds = 0;

    static OrvexResearchRoleLimit fromJson(const json::Object &object);

    bool operator==(const OrvexResearchRoleLimit &) const = default;
};

// The planned model of one role within a preset.
struct ORVEX_APP_EXPORT OrvexResearchRolePlan {
    QString primaryModel;
    QStringList fallbackModels; // as sent: untrimmed, duplicates kept
    OrvexResearchModelSettings settings;

    static OrvexResearchRolePlan fromJson(const json::Object &object);

    bool operator==(const OrvexResearchRolePlan &) const = default;
};

// One assignable model.
struct ORVEX_APP_EXPORT OrvexResearchModelEntry {
    QString id;
    QString provider;
    QString displayName;
    bool enabled = false;
    bool structuredOutputs = false;
    qint64 maxContextTokens = 0;
    qint64 maxOutputTokens = 0;
    QStringList allowedRoles; // the catalog's roles when the server names none
    OrvexResearchModelPricing pricing;
    OrvexResearchModelSettingsPolicy settings;

    static OrvexResearchModelEntry fromJson(
        const json::Object &object, const QStringList &catalogRoles);

    bool operator==(const OrvexResearchModelEntry &) const = default;
};

// Role plans by role key, in the order the server sent them.
using OrvexResearchRolePlans = QList<std::pair<QString, OrvexResearchRolePlan>>;

// A named analyst line-up with its per-role model plans and budget caps.
struct ORVEX_APP_EXPORT OrvexResearchPreset {
    OrvexResearchPresetId id = OrvexResearchPresetId::unknown;
    QString idText;
    QString version;
    QString label;
    QString description;
    qint64 defaultCapMicroUsd = 0;
    qint64 maxCapMicroUsd = 0;
    bool configured = false;
    std::optional<OrvexResearchPreflightReason> unavailableReason;
    std::optional<QString> unavailableReasonText;
    OrvexResearchRolePlans roles;

    static OrvexResearchPreset fromJson(const json::Object &object);

    // The plan stored under exactly `role`, or nullptr.
    const OrvexResearchRolePlan *planStoredUnder(QStringView role) const;

    bool operator==(const OrvexResearchPreset &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchCatalog {
    QString catalogRevision;
    QString priceSnapshotRevision;
    QStringList roles;
    QList<OrvexResearchPreset> presets;
    QList<OrvexResearchModelEntry> models;
    QList<OrvexResearchRoleLimit> roleLimits;

    static OrvexResearchCatalog fromJson(const json::Object &object);

    bool operator==(const OrvexResearchCatalog &) const = default;
};

// The admission policy.
struct ORVEX_APP_EXPORT OrvexResearchPolicy {
    bool budgetUnlimited = false;
    qint64 defaultRunCapMicroUsd = 0;
    qint64 minRunCapMicroUsd = 0;
    qint64 maxRunCapMicroUsd = 0;
    OrvexResearchFallbackPolicy defaultFallbackPolicy = OrvexResearchFallbackPolicy::unknown;
    QString rawDefaultFallbackPolicy;
    bool allowPaidFallback = false;

    static OrvexResearchPolicy fromJson(const json::Object &object);

    bool operator==(const OrvexResearchPolicy &) const = default;
};

// The whole answer of the catalog request.
struct ORVEX_APP_EXPORT OrvexResearchCatalogPreview {
    OrvexResearchCatalog catalog;
    bool budgetUnlimited = false;
    bool generationEnabled = false;
    std::optional<OrvexResearchPreflightReason> reason;
    std::optional<QString> reasonText;
    std::optional<qint64> pilotLifetimeCapMicroUsd;
    std::optional<OrvexResearchPolicy> policy;
    std::optional<qint64> maxRunCapMicroUsd;

    static OrvexResearchCatalogPreview fromJson(const json::Object &object);

    bool operator==(const OrvexResearchCatalogPreview &) const = default;
};

namespace research {

// The fallback targets of a role's plan: the first non-null of "fallback_models",
// "approved_fallbacks" and "fallbacks", walked in order. An object names its "model", null names
// nothing, anything else is its text form; empty texts are dropped, nothing is trimmed and
// duplicates stay.
ORVEX_APP_EXPORT QStringList fallbackTargets(const json::Object &object);
// Whole seconds: `seconds` when it is present, else `milliseconds` truncated to seconds.
ORVEX_APP_EXPORT qint64 timeoutSeconds(const json::Value *seconds, const json::Value *milliseconds);

} // namespace research
} // namespace orvex
