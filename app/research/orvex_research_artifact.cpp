/*
 * Reads an artifact envelope out of one JSON object, field by field, and leaves the kind-specific
 * payload as raw JSON.
 */
#include "app/research/orvex_research_artifact.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

OrvexResearchArtifact OrvexResearchArtifact::fromJson(const json::Object &object)
{
    using research::at;
    OrvexResearchArtifact artifact;
    artifact.id = research::textOr(at(object, "id"));
    artifact.runId = research::textOrNone(at(object, "run_id"));
    artifact.stageKey = research::textOrNone(at(object, "stage_key"));
    artifact.kindText = research::textOr(at(object, "kind"));
    // The kind and the creation time are parsed from the texts stored just before, so each text
    // must be read first; it stays available whatever the parsing makes of it.
    artifact.kind = research::fromWire<OrvexResearchArtifactKind>(artifact.kindText);
    artifact.schemaVersion = research::asStrictInt(at(object, "schema_version")).value_or(0);
    artifact.contentHash = research::textOr(at(object, "content_hash"));
    artifact.payload = research::asObject(at(object, "payload"));
    artifact.createdAtText = research::textOr(at(object, "created_at"));
    artifact.createdAt = research::asUtcTime(artifact.createdAtText);
    return artifact;
}

} // namespace orvex
