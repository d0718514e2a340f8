#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>

#include <optional>

// The model-call ledger of a run as the server records it: which model was asked for, resolved
// and used, the tokens counted and what the call cost. Prompts and model output are never part
// of it.
namespace orvex {

// One model call.
struct ORVEX_APP_EXPORT OrvexResearchCallRecord {
    QString id;
    QString stageId;
    QString attemptId;
    QString callKind;
    QString requestedModel;
    QString resolvedModel;
    std::optional<QString> actualModel;
    std::optional<QString> fallbackReason;
    QString status;
    std::optional<qint64> inputTokens;
    std::optional<QString> exactInputTokens;
    std::optional<qint64> outputTokens;
    std::optional<QString> exactOutputTokens;
    std::optional<qint64> reasoningTokens;
    std::optional<QString> exactReasoningTokens;
    std::optional<qint64> cachedInputTokens;
    std::optional<QString> exactCachedInputTokens;
    std::optional<qint64> estimatedCostMicroUsd;
    // Nothing when the server sent no text: a missing estimate is unknown, never "$0.00".
    std::optional<QString> exactEstimatedCostMicroUsd;
    std::optional<qint64> actualCostMicroUsd;
    std::optional<QString> exactActualCostMicroUsd;
    bool costUnknown = false;
    bool accountingQuarantined = false;
    std::optional<qint64> durationMs;

    static OrvexResearchCallRecord fromJson(const json::Object &object);
};

// One page of the ledger; an empty next cursor stays empty.
struct ORVEX_APP_EXPORT OrvexResearchCallPage {
    QList<OrvexResearchCallRecord> calls;
    std::optional<QString> nextCursor;

    static OrvexResearchCallPage fromJson(const json::Object &object);
};

} // namespace orvex
