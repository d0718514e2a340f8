/*
 * Maps one evidence object from the server onto the flat result struct, member by member. Some
 * fields can come from more than one place: another key, a nested coverage object or the payload.
 * The optional fields keep "not given" apart from empty text, while the plain ones fall back to a
 * default.
 */
#include "app/research/evidence/orvex_research_evidence_result.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using namespace research;

OrvexResearchEvidenceResult OrvexResearchEvidenceResult::fromJson(const json::Object &object)
{
    OrvexResearchEvidenceResult result;
    result.id = textOr(at(object, "id"));
    result.runId = textOrNone(at(object, "run_id"));
    result.toolName = textOr(firstNonNull(object, {"tool_name", "source"}));
    result.sourceItemId = textOrNone(at(object, "source_item_id"));
    result.capability = textOr(at(object, "capability"));
    result.period = textOr(at(object, "period"));
    result.unit = textOrNone(at(object, "unit"));
    result.asOfText = textOrNone(at(object, "as_of"));
    // The text is stored first and kept even if it cannot be read as a time, so the two fields can
    // differ: text present, instant missing.
    if (result.asOfText)
        result.asOf = asNullableUtcTime(*result.asOfText);

    // An object names its status and reason itself; the top-level reason is then not read.
    if (const json::Value *coverage = at(object, "coverage"); coverage && coverage->is_object()) {
        result.coverage = textOr(at(coverage->get_object(), "status"));
        result.coverageReason = textOrNone(at(coverage->get_object(), "reason"));
    } else {
        result.coverage = textOr(coverage);
        result.coverageReason = textOrNone(at(object, "coverage_reason"));
    }

    result.contentHash = textOr(at(object, "content_hash"));
    // Must be set before the known-at basis below, which falls back to a member of this payload.
    result.payload = asObject(firstNonNull(object, {"payload", "snapshot"}));
    result.createdAt = textOr(firstNonNull(object, {"created_at", "retrieved_at"}));
    result.publishedAt = textOrNone(at(object, "published_at"));
    result.knownAt = textOrNone(at(object, "known_at"));
    // The top-level basis wins whenever it is sent, even in a form that cannot be read.
    const json::Value *basis = at(object, "known_at_basis");
    result.knownAtBasis = textOrNone(basis ? basis : at(result.payload, "known_at_basis"));
    result.currency = textOrNone(at(object, "currency"));
    // Version 1 is assumed when the member gives no integer.
    result.schemaVersion = asInt(at(object, "schema_version"), 1);
    return result;
}

} // namespace orvex
