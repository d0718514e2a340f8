/*
 * Builds the stages, runs and artifacts that the report lookup tests feed to the rules, without a
 * backend. Runs and artifacts share one run id, so an artifact belongs to the run until a test
 * changes its owner. Stages come from a short text, which keeps a table row readable.
 */
#pragma once

#include "app/research/orvex_research_wire_enum.h"
#include "app/research/report/orvex_research_artifact_lookup.h"

#include <QStringList>

// Runs, stages and artifacts written compactly for table rows.
namespace orvex::test {

inline const QString kReportRunId = QStringLiteral("run-1");

// Stages from "key:status[:artifact id]" entries separated by ",", e.g.
// "publish:running,final_dossier:succeeded:a-final".
inline QList<OrvexResearchStageView> reportStages(const QString &spec)
{
    QList<OrvexResearchStageView> stages;
    for (const QString &entry : spec.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        OrvexResearchStageView stage;
        stage.rawNodeKey = parts.value(0);
        stage.nodeKey = research::fromWire<OrvexResearchNodeKey>(stage.rawNodeKey);
        stage.rawStatus = parts.value(1);
        stage.status = research::fromWire<OrvexResearchStageStatus>(stage.rawStatus);
        // "publish:running" has two parts and leaves the artifact id unset, while
        // "publish:succeeded:" has three and sets an empty id. Tests use both forms.
        if (parts.size() > 2)
            stage.currentArtifactId = parts[2];
        stages.append(stage);
    }
    return stages;
}

inline OrvexResearchRunView reportRun(
    OrvexResearchRunStatus status, const std::optional<QString> &finalArtifactId = std::nullopt)
{
    OrvexResearchRunView run;
    run.id = kReportRunId;
    run.status = status;
    run.finalArtifactId = finalArtifactId;
    return run;
}

// A readable artifact of the run, unless the caller changes it.
inline OrvexResearchArtifact reportArtifact(
    const QString &id, OrvexResearchArtifactKind kind = OrvexResearchArtifactKind::finalDossier)
{
    OrvexResearchArtifact artifact;
    artifact.id = id;
    artifact.runId = kReportRunId;
    artifact.kind = kind;
    // The text is derived from the kind, so the two agree unless a caller changes one afterwards.
    const auto wire = research::wireName(kind);
    artifact.kindText = QString::fromLatin1(wire.data(), qsizetype(wire.size()));
    artifact.schemaVersion = 1;
    artifact.payload = json::Object {{"summary", "Readable"}};
    return artifact;
}

} // namespace orvex::test
