#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

// One frozen evidence item of a run: what a named tool drew from a source, with its content,
// coverage and the dates that say what was known when. Dates stay the server's text except the
// as-of instant, which is also read. Parsing never throws: wrong types give the defaults.
struct ORVEX_APP_EXPORT OrvexResearchEvidenceResult {
    QString id;
    std::optional<QString> runId;
    QString toolName;
    std::optional<QString> sourceItemId;
    QString capability;
    QString period;
    std::optional<QString> unit;
    std::optional<QDateTime> asOf;
    std::optional<QString> asOfText;
    QString coverage; // "available", "empty", "degraded", "unavailable" or as sent
    std::optional<QString> coverageReason;
    QString contentHash;
    json::Object payload;
    QString createdAt;
    std::optional<QString> publishedAt;
    std::optional<QString> knownAt;
    std::optional<QString> knownAtBasis;
    std::optional<QString> currency;
    qint64 schemaVersion = 1;

    static OrvexResearchEvidenceResult fromJson(const json::Object &object);
    bool operator==(const OrvexResearchEvidenceResult &) const = default;
};

} // namespace orvex
