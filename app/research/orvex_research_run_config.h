#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_enums.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What a run is asked to do: sent when a run is priced, created or cloned, and read back from
// every run answer. Raw texts of enumerated values are kept beside the mapped value and written
// back unchanged, so a value this client does not know survives a round trip.
namespace orvex {

struct ORVEX_APP_EXPORT OrvexResearchHorizon {
    OrvexResearchHorizonStyle style = OrvexResearchHorizonStyle::unknown;
    QString rawStyle;
    qint64 duration = 0;
    OrvexResearchHorizonUnit unit = OrvexResearchHorizonUnit::unknown;
    QString rawUnit;

    static OrvexResearchHorizon fromJson(const json::Object &object);
    // {"style", "duration", "unit"} in that order.
    json::Object toJson() const;

    // The mapped members follow the raw texts, so these compare what is sent.
    bool operator==(const OrvexResearchHorizon &other) const
    {
        return rawStyle == other.rawStyle && duration == other.duration && rawUnit == other.rawUnit;
    }
};
ORVEX_APP_EXPORT size_t qHash(const OrvexResearchHorizon &horizon, size_t seed = 0);

// Adjustable settings of one model call; only what is set is sent.
struct ORVEX_APP_EXPORT OrvexResearchModelSettings {
    std::optional<double> temperature;
    std::optional<double> topP;
    std::optional<QString> reasoningEffort;
    std::optional<qint64> thinkingBudgetTokens;
    std::optional<QString> structuredOutputMode;
    std::optional<qint64> seed;

    static OrvexResearchModelSettings fromJson(const json::Object &object);
    // Empty texts are left out like absent ones.
    json::Object toJson() const;

    bool operator==(const OrvexResearchModelSettings &) const = default;
};

// The model chosen for one role: "provider/model".
struct ORVEX_APP_EXPORT OrvexResearchRoleOverride {
    QString modelId;
    OrvexResearchModelSettings settings;

    static OrvexResearchRoleOverride fromJson(const json::Object &object);
    // {"provider", "model"} split at the first "/"; the settings are not sent here.
    json::Object toJson() const;

    bool operator==(const OrvexResearchRoleOverride &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchRunConfig {
    QString symbol;
    OrvexResearchHorizon horizon;
    OrvexResearchPresetId presetId = OrvexResearchPresetId::unknown;
    QString rawPresetId;
    std::optional<QString> presetVersion;
    QStringList analysts;
    QMap<QString, OrvexResearchRoleOverride> roleOverrides; // by role id, ascending
    qint64 budgetCapMicroUsd = 0;
    OrvexResearchFallbackPolicy fallbackPolicy = OrvexResearchFallbackPolicy::unknown;
    QString rawFallbackPolicy;
    QString question;

    static OrvexResearchRunConfig fromJson(const json::Object &object);
    // The preflight body and the "config" of create, clone and preparation requests.
    json::Object toJson() const;

    bool operator==(const OrvexResearchRunConfig &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchCloneRequest {
    OrvexResearchRunConfig config;
    QString preflightRevision;
    QString inputMode; // wire text: "refresh" or "saved"

    // The configuration's keys, then "preflight_revision" and "input_mode".
    json::Object toJson() const;
};

} // namespace orvex
