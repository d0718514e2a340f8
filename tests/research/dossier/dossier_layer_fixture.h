#pragma once

#include "app/core/json_read.h"
#include "app/research/dossier/layers/orvex_research_layer_parts.h"
#include "app/research/orvex_research_wire_enum.h"
#include "base/clock.h"
#include "tests/research/report/report_rules_fixture.h"

#include <QStringList>

// A run, its stages and artifacts written compactly, and the inputs the layers are built from.
namespace orvex::test {

inline const QString kLayerRunId = QStringLiteral("0f0e0d0c-0b0a-4909-8807-060504030201");

inline json::Object layerJson(std::string_view text)
{
    return json::parse(text)->as_object();
}

// A succeeded stage per node key, its round the number after the last "." when there is one.
inline OrvexResearchStageView layerStage(
    const QString &nodeKey, const QString &status = "succeeded")
{
    OrvexResearchStageView stage;
    stage.rawNodeKey = nodeKey;
    stage.nodeKey = research::fromWire<OrvexResearchNodeKey>(nodeKey);
    stage.rawStatus = status;
    stage.status = research::fromWire<OrvexResearchStageStatus>(status);
    bool numbered = false;
    const qint64 round = nodeKey.section(u'.', -1).toLongLong(&numbered);
    stage.round = numbered ? round : 0;
    stage.currentArtifactId = QStringLiteral("art-") + nodeKey;
    return stage;
}

// The artifact the stage of `nodeKey` committed, with `payload`.
inline OrvexResearchArtifact layerArtifact(
    const QString &nodeKey, OrvexResearchArtifactKind kind, std::string_view payload)
{
    OrvexResearchArtifact artifact = reportArtifact(QStringLiteral("art-") + nodeKey, kind);
    artifact.runId = kLayerRunId;
    artifact.stageKey = nodeKey;
    artifact.payload = layerJson(payload);
    return artifact;
}

// Owns what the inputs point at.
struct LayerFixture {
    OrvexResearchRunView run;
    QList<OrvexResearchStageView> stages;
    OrvexResearchArtifactMap artifacts;
    ManualClock clock;
    QStringList opened;
    bool narrow = false;

    LayerFixture()
    {
        run.id = kLayerRunId;
        run.status = OrvexResearchRunStatus::succeeded;
    }
    // The stage of `nodeKey` and its artifact, under `artifactId` when one is given.
    OrvexResearchArtifact &add(const QString &nodeKey, OrvexResearchArtifactKind kind,
        std::string_view payload, const QString &artifactId = {})
    {
        OrvexResearchStageView stage = layerStage(nodeKey);
        OrvexResearchArtifact artifact = layerArtifact(nodeKey, kind, payload);
        if (!artifactId.isEmpty()) {
            artifact.id = artifactId;
            stage.currentArtifactId = artifactId;
        }
        stages.append(stage);
        return artifacts[artifact.id] = artifact;
    }
    OrvexResearchLayerInputs inputs(const OrvexResearchArtifact *published = nullptr)
    {
        return {.run = run,
            .stages = stages,
            .artifacts = artifacts,
            .published = published,
            .narrow = narrow,
            .prose
            = {clock, [this](const QString &reference) { opened.append(reference); }, {}, {}}};
    }
};

} // namespace orvex::test
