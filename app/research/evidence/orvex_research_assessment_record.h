#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// The server's re-check of a published report's frozen inputs, kept beside the run: which
// report artifact and content hash it assessed, the original cutoff, its state and format
// revision, and the evidence-quality summary it reached. Texts are the members' values written
// as text. Parsing never throws.
struct ORVEX_APP_EXPORT OrvexResearchAssessmentRecord {
    QString runId;
    QString hash;
    QString originalArtifactId;
    QString originalArtifactHash;
    QString state = QStringLiteral("unverified");
    QString assessmentRevision;
    std::optional<QDateTime> originalCutoff;
    std::optional<QDateTime> assessedAt;
    // The summary under "assessment", or the record's diagnostics when there is none.
    json::Object assessmentSummary;
    json::Object raw;

    static OrvexResearchAssessmentRecord fromJson(const json::Object &object);
    bool operator==(const OrvexResearchAssessmentRecord &) const = default;
};

// A summary holding only "reasons", for a record that carries findings but no summary: the
// "reason_details" objects when there are any; else the bare "reasons" codes that name no
// finding (severity "unknown"), followed by one reason per finding.
ORVEX_APP_EXPORT json::Object orvexResearchAssessmentDiagnostics(const json::Object &record);

// One page of the frozen source checks of an assessment, with the sources, contexts and facts
// they refer to. `nextCursor` is empty on the last page.
struct ORVEX_APP_EXPORT OrvexResearchAssessmentCheckPage {
    QString assessmentHash;
    QString nextCursor;
    QList<json::Object> items; // "items", then "groups", then "supplemental"
    QList<json::Object> sources;
    QList<json::Object> contexts;
    QList<json::Object> facts;

    static OrvexResearchAssessmentCheckPage fromJson(const json::Object &object);
};

// Whether `text` is exactly 64 lowercase hexadecimal digits, the form of the assessment hashes.
ORVEX_APP_EXPORT bool isOrvexResearchAssessmentHash(const QString &text);

} // namespace orvex
