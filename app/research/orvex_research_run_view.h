/*
 * Holds one run as plain values, filled by the fromJson functions. Most enumerated fields come as
 * a pair, the mapped value for decisions and the raw text it was made from, and nothing keeps the
 * two in step after reading. An optional member tells "not given" apart from zero, empty or
 * unknown. The reducer shares the run view as a const object between states, so an update means a
 * new view.
 */
#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/insertion_ordered_map.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_integer_view.h"
#include "app/research/orvex_research_run_config.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

// Money of a run, in micro-USD.
struct ORVEX_APP_EXPORT OrvexResearchAccountingView {
    bool budgetUnlimited = false;
    bool budgetPolicyChanged = false;
    // Unset means that no cap was given, which is not the same as a cap of 0.
    std::optional<qint64> effectiveCapMicroUsd;
    std::optional<qint64> actualCostMicroUsd;
    // The cost as text, read from its own key and not derived from the integer above; either can
    // be set without the other.
    std::optional<QString> exactActualCostMicroUsd;
    bool costUnknown = false;
    bool quarantined = false;

    static OrvexResearchAccountingView fromJson(const json::Object &object);

    // Compares every member, so a field added here takes part by itself.
    bool operator==(const OrvexResearchAccountingView &) const = default;
};

// The versions a run was made with.
struct ORVEX_APP_EXPORT OrvexResearchVersionTuple {
    QString catalogRevision;
    QString priceSnapshotRevision;
    QString graphVersion;
    QString promptBundleVersion;
    // Plain text in this struct; the mapped preset is in the run's configuration.
    QString presetId;
    QString presetVersion;

    static OrvexResearchVersionTuple fromJson(const json::Object &object);

    bool operator==(const OrvexResearchVersionTuple &) const = default;
};

// The full snapshot of one run. Required times that are missing or unreadable are the epoch.
struct ORVEX_APP_EXPORT OrvexResearchRunView {
    QString id;
    QString symbol;
    std::optional<QString> parentRunId;
    OrvexResearchInputMode inputMode = OrvexResearchInputMode::unknown;
    QString rawInputMode;
    OrvexResearchRunStatus status = OrvexResearchRunStatus::unknown;
    QString rawStatus;
    OrvexResearchValidityState validity = OrvexResearchValidityState::unknown;
    QString rawValidity;
    // Unset when no text was received, unlike status and validity, which are `unknown` in that
    // case.
    std::optional<OrvexResearchRecommendationStatus> recommendation;
    std::optional<QString> rawRecommendation;
    std::optional<OrvexResearchErrorCategory> terminalCategory;
    std::optional<QString> rawTerminalCategory;
    OrvexResearchRunConfig config;
    QString configHash;
    json::Object resolvedPlan;
    OrvexResearchVersionTuple versions;
    // The reducer reads it as 1 when the run has none, and refuses a snapshot whose generation is
    // below the state's.
    OrvexResearchIntegerView generation;
    OrvexResearchIntegerView revision; // the run's event cursor
    OrvexResearchAccountingView accounting;
    // May be set to an empty text, so check isEmpty() as well before fetching.
    std::optional<QString> finalArtifactId;
    QDateTime evidenceCutoff;
    // Holds the creation time's text when no cutoff was received; the deadline and update texts do
    // the same.
    QString rawEvidenceCutoff;
    QDateTime deadlineAt;
    QString rawDeadlineAt;
    QDateTime createdAt;
    QString rawCreatedAt;
    QDateTime updatedAt;
    QString rawUpdatedAt;
    std::optional<QDateTime> completedAt;
    std::optional<QString> rawCompletedAt;
    InsertionOrderedMap<qint64> stageCounts; // in the order received
    // Unset when the key is missing, while generation and revision hold a view in any case.
    std::optional<OrvexResearchIntegerView> lifetimeAttempts;
    std::optional<OrvexResearchIntegerView> maxLifetimeAttempts;

    static OrvexResearchRunView fromJson(const json::Object &object);

    // Succeeded, failed, canceled or expired.
    bool isTerminal() const;
};

// For callers that have a status but no run view; isTerminal() gives the same answer through it.
ORVEX_APP_EXPORT bool isTerminalRunStatus(OrvexResearchRunStatus status);

} // namespace orvex
