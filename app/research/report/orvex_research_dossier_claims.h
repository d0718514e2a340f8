#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

struct OrvexResearchNormalizedSourceRef {
    QString evidenceId;
};

// A recorded figure of a claim. An unavailable fact has no value and may say why.
struct OrvexResearchNormalizedNumericFact {
    bool available = false;
    QString displayText;
    std::optional<QString> value;
    std::optional<QString> missingReason;
    std::optional<QString> currency;
    QString basis;
    QString period;
    std::optional<QString> calculationId;
    std::optional<QString> assumption;
    QList<OrvexResearchNormalizedSourceRef> sources;
    QList<OrvexResearchNormalizedSourceRef> inputRefs;
};

struct OrvexResearchNormalizedClaim {
    QString typeLabel;
    QString typeDescription;
    QString statement;
    // In order, duplicates kept: evidence ids first, then citations.
    QStringList evidenceIds;
    std::optional<OrvexResearchNormalizedNumericFact> numericFact;
};

// The claims of a raw "claims" value; entries without a statement are dropped, nothing throws.
ORVEX_APP_EXPORT QList<OrvexResearchNormalizedClaim> normalizeOrvexResearchClaims(
    const json::Value *claims);

// A numeric fact object, or nothing when `value` is not an object.
ORVEX_APP_EXPORT std::optional<OrvexResearchNormalizedNumericFact> parseOrvexResearchNumericFact(
    const json::Value *value);

} // namespace orvex
