#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_wire_enum.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex {

enum class OrvexResearchArtifactKind {
    evidenceManifest,
    analystReport,
    debate,
    researchChair,
    proposal,
    risk,
    finalDossier,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchArtifactKind> {
    static constexpr std::array<std::string_view, 7> names {"evidence_manifest", "analyst_report",
        "debate", "research_chair", "proposal", "risk", "final_dossier"};
};

// The document a finished stage commits: an envelope and a kind-specific payload.
struct ORVEX_APP_EXPORT OrvexResearchArtifact {
    QString id;
    std::optional<QString> runId;
    std::optional<QString> stageKey;
    OrvexResearchArtifactKind kind = OrvexResearchArtifactKind::unknown;
    QString kindText; // as sent
    // Only a JSON integer counts: "1" as text is version 0, and so not shown.
    qint64 schemaVersion = 0;
    QString contentHash;
    json::Object payload;
    QDateTime createdAt;
    QString createdAtText;

    static OrvexResearchArtifact fromJson(const json::Object &object);
};

} // namespace orvex
