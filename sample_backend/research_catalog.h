#pragma once

#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>
#include <span>

namespace orvex::sample {

// One model the sample service may assign: prices in micro-USD per million tokens.
struct SampleResearchModel {
    const char *provider;
    const char *id; // "provider/model"
    const char *displayName;
    qint64 inputPerMillion;
    qint64 outputPerMillion;
    qint64 reasoningPerMillion;
    qint64 maxContextTokens;
    qint64 maxOutputTokens;
    bool structuredOutputs;
    const char *allowedRoles; // space-separated; empty allows every role
};

// The token and time limits of one role.
struct SampleResearchRoleLimit {
    const char *role;
    qint64 maxInputTokens;
    qint64 maxOutputTokens;
    qint64 maxReasoningTokens;
    qint64 stageTimeoutSeconds;
};

// The planned model of one role in a preset.
struct SampleResearchRolePlan {
    QString role;
    QString primaryModel;
    QStringList fallbackModels;
};

// Admission caps, in micro-USD.
inline constexpr qint64 kSampleResearchDefaultCap = 5'000'000;
inline constexpr qint64 kSampleResearchMinCap = 250'000;
inline constexpr qint64 kSampleResearchMaxCap = 20'000'000;

// The roles in graph order.
std::span<const char *const> sampleResearchRoles();
std::span<const SampleResearchModel> sampleResearchModels();
const SampleResearchModel *sampleResearchModel(const QString &id);
const SampleResearchRoleLimit *sampleResearchRoleLimit(const QString &role);
bool sampleResearchModelServes(const SampleResearchModel &model, const QString &role);

// The role plans of a configured preset; nothing for an unknown or unconfigured one.
std::optional<QList<SampleResearchRolePlan>> sampleResearchPresetPlan(const QString &presetId);

// What the catalog answer carries beyond its fixed data.
struct SampleResearchCatalogState {
    int catalogRevision = 1;
    int priceRevision = 1;
    bool generationPaused = false;

    QString catalogRevisionText() const;
    QString priceRevisionText() const;
};

// GET "/catalog".
boost::json::object sampleResearchCatalogJson(const SampleResearchCatalogState &state);

} // namespace orvex::sample
