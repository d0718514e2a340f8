#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_payloads.h"
#include "app/research/orvex_research_run_config.h"
#include "app/research/orvex_research_wire_enum.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// The optional layers a public link may add to the summary; wire text equals the name.
enum class OrvexResearchShareLayer { analysts, debate, unknown };
template<>
struct OrvexResearchWireNames<OrvexResearchShareLayer> {
    static constexpr std::array<std::string_view, 2> names {"analysts", "debate"};
};

// How much of one frozen evidence item could be taken; wire text equals the name.
enum class OrvexResearchEvidenceCoverage { available, empty, degraded, unavailable, unknown };
template<>
struct OrvexResearchWireNames<OrvexResearchEvidenceCoverage> {
    static constexpr std::array<std::string_view, 4> names {
        "available", "empty", "degraded", "unavailable"};
};

// One public link of a run. `active` is the server's word, not derived from `revokedAt`.
struct ORVEX_APP_EXPORT OrvexResearchShareRecord {
    QString id;
    QString projectionHash;
    QList<OrvexResearchShareLayer> layers; // one per wire text, unknown ones included
    QStringList layerWires;
    QDateTime evidenceCutoff;
    QString evidenceCutoffText;
    QDateTime createdAt;
    QString createdAtText;
    std::optional<QDateTime> revokedAt;
    std::optional<QString> revokedAtText;
    bool active = false;

    static OrvexResearchShareRecord fromJson(const json::Object &object);
};

// A link just made: the record and its public path, which is shown only this once.
struct ORVEX_APP_EXPORT OrvexResearchShareCreated : OrvexResearchShareRecord {
    QString path;

    static OrvexResearchShareCreated fromJson(const json::Object &object);
};

// The public face of one frozen evidence item.
struct ORVEX_APP_EXPORT OrvexResearchSharedEvidenceItem {
    std::optional<QDateTime> asOf;
    OrvexResearchEvidenceCoverage coverage = OrvexResearchEvidenceCoverage::unknown;

    static OrvexResearchSharedEvidenceItem fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchSharedEvidenceSummary {
    QList<OrvexResearchSharedEvidenceItem> items;

    static OrvexResearchSharedEvidenceSummary fromJson(const json::Object &object);
    // A bare array of items, or an object holding them under "items".
    static OrvexResearchSharedEvidenceSummary fromDynamic(const json::Value *value);
};

// Exactly what a public link shows, as the server projected it.
struct ORVEX_APP_EXPORT OrvexResearchSharedProjection {
    QString symbol;
    OrvexResearchHorizon horizon;
    QString validity;
    QString recommendation;
    QDateTime evidenceCutoff;
    QStringList layers;
    OrvexResearchFinalDossierPayload dossier;
    json::Object evidenceQuality;
    OrvexResearchSharedEvidenceSummary evidence;
    // Counts of what the server held back, under its own keys in the order sent.
    QList<QPair<QString, qint64>> withheld;

    static OrvexResearchSharedProjection fromJson(const json::Object &object);
};

// The server's projection for one set of layers, with the hash that publishing must name.
struct ORVEX_APP_EXPORT OrvexResearchSharePreview {
    OrvexResearchSharedProjection projection;
    QString projectionHash;
    QList<OrvexResearchShareLayer> layers;
    QStringList layerWires;
    qint64 sizeBytes = 0;
    bool sharingAvailable = false;

    static OrvexResearchSharePreview fromJson(const json::Object &object);
};

// The records of a list answer's "shares": object elements in order, others skipped.
ORVEX_APP_EXPORT QList<OrvexResearchShareRecord> orvexResearchShareRecords(
    const json::Object &answer);

} // namespace orvex
