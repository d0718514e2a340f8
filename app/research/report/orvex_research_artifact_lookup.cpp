/*
 * Finds the artifact a report should show and decides whether it can be shown. The published and
 * per-stage lookups first settle on a stage and an artifact id, then look the id up in the fetched
 * artifacts, and pass a hit to the shared validation. An id that is known but not yet in the map
 * gives loading. The candidate lookup builds on the published one and applies its own shorter
 * test.
 */
#include "app/research/report/orvex_research_artifact_lookup.h"

#include "app/research/orvex_research_wire_enum.h"

namespace orvex {

namespace {

// The two raw spellings count as final even where the parsed key says otherwise.
bool isFinalStage(const OrvexResearchStageView &stage)
{
    return stage.rawNodeKey == u"final" || stage.rawNodeKey == u"final_dossier"
        || stage.nodeKey == OrvexResearchNodeKey::finalDossier;
}

// The stage's committed artifact id, empty when it has none (shared, not copied).
QString committedArtifactId(const OrvexResearchStageView &stage)
{
    return stage.currentArtifactId.value_or(QString());
}

// An artifact without a run id (or with an empty one) is taken to be the run's own.
bool belongsToAnotherRun(const OrvexResearchArtifact &artifact, QStringView runId)
{
    return artifact.runId && !artifact.runId->isEmpty() && *artifact.runId != runId;
}

QString quoted(QStringView text)
{
    return u'"' + text.toString() + u'"';
}

} // namespace

// The order of the checks decides which message the user gets, as the first failure returns. For
// example, a version 2 artifact of an unrecognised kind is reported as an unsupported format, not
// as an unknown kind.
OrvexResearchArtifactLookupResult validateOrvexResearchArtifactForDisplay(
    const OrvexResearchArtifact &artifact, OrvexResearchArtifactKind expectedKind,
    QStringView runId, const OrvexResearchStageView *stage)
{
    using Status = OrvexResearchArtifactStatus;
    const QString otherLayers = QStringLiteral(" Other layers remain available.");
    // Ownership comes first, and this is the one failure that leaves the artifact pointer null, so
    // another run's content is not handed to the caller.
    if (belongsToAnotherRun(artifact, runId)) {
        return {Status::foreignRun, stage, nullptr,
            QStringLiteral("Saved report %1 belongs to another run and was ignored.")
                .arg(artifact.id)};
    }
    if (artifact.schemaVersion != 1) {
        return {Status::unsupportedSchema, stage, &artifact,
            QStringLiteral("Saved report format v%1 is not supported by this client.")
                    .arg(artifact.schemaVersion)
                + otherLayers};
    }
    // Has to precede the comparison with expectedKind, which would otherwise report an
    // unrecognised kind as malformed.
    if (artifact.kind == OrvexResearchArtifactKind::unknown) {
        return {Status::unsupportedSchema, stage, &artifact,
            QStringLiteral("Unrecognized report kind ") + quoted(artifact.kindText) + u'.'
                + otherLayers};
    }
    if (artifact.kind != expectedKind) {
        const auto expected = research::wireName(expectedKind);
        return {Status::malformed, stage, &artifact,
            QStringLiteral("Saved report kind ") + quoted(artifact.kindText)
                + QStringLiteral(" did not match expected ")
                + quoted(QString::fromLatin1(expected.data(), qsizetype(expected.size()))) + u'.'
                + otherLayers};
    }
    if (artifact.payload.empty()) {
        return {Status::malformed, stage, &artifact,
            QStringLiteral("Saved report payload was empty or unreadable.") + otherLayers};
    }
    return {Status::loaded, stage, &artifact, {}};
}

std::optional<OrvexResearchArtifactLookupResult> resolvePublishedOrvexResearchFinalArtifact(
    const OrvexResearchRunView &run, const QList<OrvexResearchStageView> &stages,
    const OrvexResearchArtifactMap &artifacts)
{
    const OrvexResearchStageView *publishStage = nullptr;
    const OrvexResearchStageView *finalStage = nullptr;
    // There is no early exit, so if several stages match, the last one in the list is used.
    for (const OrvexResearchStageView &stage : stages) {
        if (stage.rawNodeKey == u"publish")
            publishStage = &stage;
        else if (isFinalStage(stage))
            finalStage = &stage;
    }
    // A publish stage that exists must have succeeded; a run without one passes. Either way the
    // run itself must have succeeded too.
    if (publishStage && publishStage->status != OrvexResearchStageStatus::succeeded)
        return std::nullopt;
    if (run.status != OrvexResearchRunStatus::succeeded)
        return std::nullopt;
    // The publish stage's artifact takes precedence over the run's own field. If the stage holds
    // "a7" and the run "b2", "a7" is used; "b2" serves when there is no publish stage or it
    // committed nothing.
    QString artifactId = publishStage ? committedArtifactId(*publishStage) : QString();
    if (artifactId.isEmpty())
        artifactId = run.finalArtifactId.value_or(QString());
    if (artifactId.isEmpty())
        return std::nullopt;
    // Can be null when the id came from the run and the list has neither kind of stage.
    const OrvexResearchStageView *stage = publishStage ? publishStage : finalStage;
    const auto found = artifacts.constFind(artifactId);
    if (found == artifacts.cend())
        return OrvexResearchArtifactLookupResult {OrvexResearchArtifactStatus::loading, stage};
    return validateOrvexResearchArtifactForDisplay(
        *found, OrvexResearchArtifactKind::finalDossier, run.id, stage);
}

const OrvexResearchArtifact *resolveCandidateOrvexResearchFinalArtifact(
    const OrvexResearchRunView &run, const QList<OrvexResearchStageView> &stages,
    const OrvexResearchArtifactMap &artifacts)
{
    const auto published = resolvePublishedOrvexResearchFinalArtifact(run, stages, artifacts);
    // An attached artifact ends the search even if its status is malformed or unsupportedSchema.
    // No result, loading and foreignRun all come without one, so the search goes on.
    if (published && published->artifact)
        return nullptr;
    // Here the first suitable stage wins. One whose artifact is not fetched, belongs to another
    // run, or has the wrong kind or version is passed over for the next.
    for (const OrvexResearchStageView &stage : stages) {
        const QString artifactId = committedArtifactId(stage);
        if (!isFinalStage(stage) || artifactId.isEmpty())
            continue;
        const auto found = artifacts.constFind(artifactId);
        if (found != artifacts.cend() && !belongsToAnotherRun(*found, run.id)
            && found->kind == OrvexResearchArtifactKind::finalDossier && found->schemaVersion == 1)
            return &*found;
    }
    return nullptr;
}

OrvexResearchArtifactLookupResult lookupOrvexResearchStageArtifact(
    const OrvexResearchArtifactMap &artifacts, OrvexResearchArtifactKind expectedKind,
    QStringView nodeKey, QStringView runId, const QList<OrvexResearchStageView> &stages)
{
    // A stage whose key was not recognised parses to `unknown`; that wire text names no stage.
    const OrvexResearchNodeKey parsedKey = research::fromWire<OrvexResearchNodeKey>(nodeKey);
    const OrvexResearchStageView *stage = nullptr;
    for (const OrvexResearchStageView &candidate : stages) {
        if (candidate.rawNodeKey == nodeKey
            || (parsedKey != OrvexResearchNodeKey::unknown && candidate.nodeKey == parsedKey)) {
            stage = &candidate;
            // The first match is final: if it has no artifact the answer is notCommitted, even if
            // a later stage with the same key has one.
            break;
        }
    }
    const QString artifactId = stage ? committedArtifactId(*stage) : QString();
    // The stage is null if no key matched, which tells a missing stage from one that has committed
    // nothing.
    if (artifactId.isEmpty())
        return {OrvexResearchArtifactStatus::notCommitted, stage};
    const auto found = artifacts.constFind(artifactId);
    if (found == artifacts.cend())
        return {OrvexResearchArtifactStatus::loading, stage};
    return validateOrvexResearchArtifactForDisplay(*found, expectedKind, runId, stage);
}

} // namespace orvex
