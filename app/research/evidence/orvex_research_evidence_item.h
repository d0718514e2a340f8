#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

// One frozen evidence item of a run: the record a source tool produced, its dates as the server
// wrote them, its coverage and content hash, and the raw snapshot. Read leniently: a missing key
// or a value of another type gives the field's default.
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
    QString coverage;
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
