/*
 * Builds an evidence item from one decoded JSON object, field by field, through the shared lenient
 * readers. Some fields accept a second key, and the payload must be read before the known-at
 * basis, because that basis may come from inside it.
 */
#include "app/research/evidence/orvex_research_evidence_item.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using namespace research;

OrvexResearchEvidenceResult OrvexResearchEvidenceResult::fromJson(const json::Object &object)
{
    OrvexResearchEvidenceResult item;
    item.id = textOr(at(object, "id"));
    item.runId = textOrNone(at(object, "run_id"));
    item.toolName = textOr(firstNonNull(object, {"tool_name", "source"}));
    item.sourceItemId = textOrNone(at(object, "source_item_id"));
    item.capability = textOr(at(object, "capability"));
    item.period = textOr(at(object, "period"));
    item.unit = textOrNone(at(object, "unit"));
    // The date is kept twice: as the text that was sent, for display, and as a parsed time, which
    // can be absent although the text is there.
    item.asOfText = textOrNone(at(object, "as_of"));
    item.asOf = asNullableUtcTime(at(object, "as_of"));
    // A coverage object carries its own reason; only a flat coverage uses the top-level one.
    if (const json::Value *coverage = at(object, "coverage"); coverage && coverage->is_object()) {
        item.coverage = textOr(at(coverage->get_object(), "status"));
        item.coverageReason = textOrNone(at(coverage->get_object(), "reason"));
    } else {
        item.coverage = textOr(coverage);
        item.coverageReason = textOrNone(at(object, "coverage_reason"));
    }
    item.contentHash = textOr(at(object, "content_hash"));
    item.payload = asObject(firstNonNull(object, {"payload", "snapshot"}));
    item.createdAt = textOr(firstNonNull(object, {"created_at", "retrieved_at"}));
    item.publishedAt = textOrNone(at(object, "published_at"));
    item.knownAt = textOrNone(at(object, "known_at"));
    // A top-level basis of the wrong type still hides the snapshot's own.
    const json::Value *basis = at(object, "known_at_basis");
    item.knownAtBasis = textOrNone(basis ? basis : at(item.payload, "known_at_basis"));
    item.currency = textOrNone(at(object, "currency"));
    // A record without a version counts as version 1, the one the loader reports as loaded.
    item.schemaVersion = asInt(at(object, "schema_version"), 1);
    return item;
}

} // namespace orvex
