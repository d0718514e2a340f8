/*
 * Holds the diagnostics answer as a tree of value types whose root is the report, with each part
 * stored by value. The structs have no behaviour beyond a static fromJson that builds them from
 * one JSON object. Plain members have defaults, so a default-constructed record reads as zeros,
 * empty texts, unknown enums and flags that are off. Optionals mark the values whose absence must
 * stay visible. Several fromJson functions use braced lists, so the order of the members has to
 * match those lists.
 */
#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_enums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The server's diagnostics of a run: why it is or is not ready, each stage's status and
// attempts, failures, spending against the cap and whether each role's input fits its model.
// Texts such as statuses, categories and verdicts stay as sent. Money is integer micro-USD.
namespace orvex {

struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsRun {
    // An empty id is accepted by the inspect controller; one that differs from the requested run
    // makes the load fail.
    QString id;

    static OrvexResearchDiagnosticsRun fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsReason {
    QString code;
    // When false, the readiness section adds an amber line saying the code is unrecognised.
    bool known = false;
    // May be empty; the section then shows a general sentence in its place.
    QString explanation;

    static OrvexResearchDiagnosticsReason fromJson(const json::Object &object);
};

// What the run is doing or waiting for.
struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsActivity {
    QString state;
    // Without a value the waiting line is left out; zero seconds still shows it.
    std::optional<qint64> waitingSeconds;
    QString observation;
    QString workerHealthNote;

    static OrvexResearchDiagnosticsActivity fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsReadiness {
    QString summary;
    QList<OrvexResearchDiagnosticsReason> reasons;
    OrvexResearchDiagnosticsActivity activity;

    static OrvexResearchDiagnosticsReadiness fromJson(const json::Object &object);
};

// One stage of the graph.
struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsStage {
    // The enum and the text describe the same node. The text is kept because labels and widget
    // names are built from it as well.
    OrvexResearchNodeKey node = OrvexResearchNodeKey::unknown;
    QString nodeText;
    OrvexResearchStageStatus status = OrvexResearchStageStatus::unknown;
    QString statusText;
    // Zero is also the default, so it does not prove that the server reported a count.
    qint64 attempts = 0;
    qint64 maxAttempts = 0;
    QString model;
    qint64 elapsedMs = 0;
    qint64 calls = 0;
    // Adds an amber "Claim expired" to the row of the stage.
    bool leaseExpired = false;

    static OrvexResearchDiagnosticsStage fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsFailure {
    QString category;
    // Chooses the colour of the title: negative for a known category, amber for an unknown one.
    bool known = false;
    // Node names as sent, turned into labels only when drawn.
    QStringList stages;
    QString explanation;

    static OrvexResearchDiagnosticsFailure fromJson(const json::Object &object);
};

// One attempt of one stage.
struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsAttempt {
    OrvexResearchNodeKey node = OrvexResearchNodeKey::unknown;
    QString stageText;
    qint64 number = 0;
    QString status;
    // Empty when no time was given, which is different from 0 ms.
    std::optional<qint64> elapsedMs;
    std::optional<QString> retryReason;

    static OrvexResearchDiagnosticsAttempt fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsAttemptSection {
    QList<OrvexResearchDiagnosticsAttempt> items;
    // The server left older attempts out.
    bool truncated = false;

    static OrvexResearchDiagnosticsAttemptSection fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsSpend {
    bool budgetUnlimited = false;
    bool budgetPolicyChanged = false;
    // For the optional amounts, empty means no amount was given, while zero is a real amount; code
    // that adds or compares them has to keep the two apart.
    std::optional<qint64> capMicroUsd;
    std::optional<qint64> reservedMicroUsd;
    std::optional<qint64> actualMicroUsd;
    // A text, not a number, so it can be shown exactly as it was sent.
    std::optional<QString> exactActualMicroUsd;
    bool costUnknown = false;
    bool accountingQuarantined = false;
    bool noPaidCall = false;
    qint64 calls = 0;
    qint64 callsSucceeded = 0;
    qint64 callsFailed = 0;
    qint64 callsInFlight = 0;
    qint64 callsUnknownCost = 0;
    std::optional<qint64> worstCaseAllCallsMicroUsd;

    static OrvexResearchDiagnosticsSpend fromJson(const json::Object &object);
};

// Whether one role's input fits its model's context ceiling.
struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsRoleFit {
    OrvexResearchNodeKey node = OrvexResearchNodeKey::unknown;
    QString nodeText;
    // Check for a value before comparing with ceilingTokens, which is 0 by default.
    std::optional<qint64> needTokens;
    qint64 ceilingTokens = 0;
    QString verdict;
    std::optional<QString> reason;

    static OrvexResearchDiagnosticsRoleFit fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsSizing {
    // When false, the sizing section shows the note or a fallback sentence and does not read the
    // roles.
    bool available = false;
    QString note;
    QList<OrvexResearchDiagnosticsRoleFit> roles;

    static OrvexResearchDiagnosticsSizing fromJson(const json::Object &object);
};

// The members are filled by position in fromJson, so a new one needs its initialiser at the same
// place there.
struct ORVEX_APP_EXPORT OrvexResearchDiagnosticsReport {
    OrvexResearchDiagnosticsRun run;
    OrvexResearchDiagnosticsReadiness readiness;
    QList<OrvexResearchDiagnosticsStage> stages;
    QList<OrvexResearchDiagnosticsFailure> failures;
    OrvexResearchDiagnosticsAttemptSection attempts;
    OrvexResearchDiagnosticsSpend spend;
    OrvexResearchDiagnosticsSizing inputVsCeiling;

    static OrvexResearchDiagnosticsReport fromJson(const json::Object &object);
};

} // namespace orvex
