#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_run_config.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The priced answer of a preflight, the body that creates a run from it, the created run's
// answer and the symbol search. Reading never fails: a missing key, a JSON null or a value of
// another type gives the field's default. Money is integer micro-USD. Open-ended maps the views
// read by key (coverage, qualification, preparation) stay JSON objects, held by value so a copy
// never changes under its reader.
namespace orvex {

// What the server will enforce and what the first call and one pass over every stage cost at
// worst.
struct ORVEX_APP_EXPORT OrvexResearchBudgetEstimate {
    bool budgetUnlimited = false;
    qint64 effectiveCapMicroUsd = 0;
    qint64 firstCallMicroUsd = 0;
    qint64 initialPassMicroUsd = 0;

    static OrvexResearchBudgetEstimate fromJson(const json::Object &object);

    bool operator==(const OrvexResearchBudgetEstimate &) const = default;
};

// Whether the symbol may be researched.
struct ORVEX_APP_EXPORT OrvexResearchInstrumentDecision {
    bool supported = false;
    QString reason;

    // `supported` is "supported" when that is a boolean, else `supportedFallback`.
    static OrvexResearchInstrumentDecision fromJson(
        const json::Object &object, bool supportedFallback);

    bool operator==(const OrvexResearchInstrumentDecision &) const = default;
};

// The model plan and cost bounds the server resolved for one role; a bound of 0 states none.
struct ORVEX_APP_EXPORT OrvexResearchResolvedRole {
    OrvexResearchRoleId role = OrvexResearchRoleId::unknown;
    QString roleText; // as the server spells it, aliases included
    QString primaryModel;
    QStringList fallbackModels; // order and repeats as sent
    qint64 maxInputTokens = 0;
    qint64 maxOutputTokens = 0;
    qint64 maxReasoningTokens = 0;
    qint64 stageTimeoutSeconds = 0;
    qint64 firstAttemptMicroUsd = 0;
    qint64 stageWorstCaseMicroUsd = 0;

    static OrvexResearchResolvedRole fromJson(const json::Object &object);

    bool operator==(const OrvexResearchResolvedRole &) const = default;
};

// The server's verdict on one configuration, with the revision that a run created from it
// carries back.
struct ORVEX_APP_EXPORT OrvexResearchPreflightPreview {
    bool ready = false;
    std::optional<OrvexResearchPreflightReason> reason;
    std::optional<QString> reasonText;
    QList<OrvexResearchPreflightReason> reasons; // one per reason text, unlisted ones `unknown`
    QStringList reasonTexts;
    std::optional<QString> preflightRevision;
    QString configHash;
    OrvexResearchRunConfig config; // as the server normalised it
    OrvexResearchInstrumentDecision instrument;
    QString catalogRevision;
    QString priceSnapshotRevision;
    QString presetVersion;
    QList<OrvexResearchResolvedRole> roles;
    OrvexResearchBudgetEstimate budget;
    json::Object coverage; // every value an object
    json::Object qualification;
    // "available", "plan_hash", "items", "unrepairable_reasons" of the evidence preparation.
    json::Object preparation;

    static OrvexResearchPreflightPreview fromJson(const json::Object &object);
    bool operator==(const OrvexResearchPreflightPreview &) const = default;
};

// The body that starts a paid run: the configuration and the revision that authorised it.
struct ORVEX_APP_EXPORT OrvexResearchCreateRequest {
    OrvexResearchRunConfig config;
    QString preflightRevision;

    // The configuration's keys, then "preflight_revision".
    json::Object toJson() const;
};

// An empty `runId` means the server did not name the run it made.
struct ORVEX_APP_EXPORT OrvexResearchCreateResponse {
    QString runId;

    // "run_id" of the answer, or of its "body" when the answer has no "run_id" key at all.
    static OrvexResearchCreateResponse fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchSymbol {
    QString symbol;
    std::optional<QString> name;

    bool operator==(const OrvexResearchSymbol &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchSymbolsResponse {
    QList<OrvexResearchSymbol> symbols; // every element, hits without a symbol included

    static OrvexResearchSymbolsResponse fromJson(const json::Object &object);
};

} // namespace orvex
