/*
 * Turns the server's JSON for a frozen-input assessment into typed records and pages of checks.
 * Parsing does not reject incomplete input, so callers compare run ids and hashes themselves. The
 * diagnostics function brings the different ways a record can state its reasons into one shape,
 * which serves as the quality when the record has no assessment and again for the binding. That
 * binding is what ties a record to a report's artifact when the quality is chosen.
 */
#include "app/research/evidence/orvex_research_assessment_record.h"

#include "app/research/orvex_research_json.h"

#include <initializer_list>
#include <string_view>

namespace orvex {

using namespace research;

namespace {

// Adds to the list instead of replacing it, so several arrays can be gathered into one; elements
// that are not objects are skipped.
void appendObjects(QList<json::Object> &into, const json::Value *value)
{
    for (const json::Value &element : asList(value)) {
        if (element.is_object())
            into.append(element.get_object());
    }
}

QList<json::Object> objectsOf(const json::Object &object, std::string_view key)
{
    QList<json::Object> found;
    appendObjects(found, at(object, key));
    return found;
}

// Translates a finding into a reason: its check becomes requirement_id and its pointer becomes
// member_key. The first four keys are written in any case, with null for a missing value, while
// the descriptive ones appear only when present. A finding with just code X and check c1 gives
// code X, requirement_id c1, and null for member_key and severity.
json::Object reasonOfFinding(const json::Object &finding)
{
    json::Object reason;
    const auto copy = [&](std::string_view to, std::string_view from) {
        const json::Value *value = at(finding, from);
        reason[to] = value ? *value : json::Value(nullptr);
    };
    copy("code", "code");
    copy("requirement_id", "check");
    copy("member_key", "pointer");
    copy("severity", "severity");
    for (const std::string_view key :
        {"title", "explanation", "source_family", "source_label", "impact"}) {
        if (const json::Value *value = at(finding, key))
            reason[key] = *value;
    }
    return reason;
}

} // namespace

json::Object orvexResearchAssessmentDiagnostics(const json::Object &record)
{
    json::Array reasons;
    const json::Array &details = asList(at(record, "reason_details"));
    // Detailed reasons win outright: once this list has an element, the bare codes and the
    // findings are not read.
    if (!details.empty()) {
        for (const json::Value &detail : details) {
            if (detail.is_object())
                reasons.push_back(detail);
        }
        return json::Object {{"reasons", std::move(reasons)}};
    }
    const QList<json::Object> findings = objectsOf(record, "findings");
    // A finding without a code matches nothing, so it cannot hide a bare reason.
    const auto namesFinding = [&findings](const json::Value &code) {
        for (const json::Object &finding : findings) {
            const json::Value *findingCode = finding.if_contains("code");
            if (findingCode && *findingCode == code)
                return true;
        }
        return false;
    };
    // A bare code is added only if no finding explains it, so that a reason is not listed twice.
    // With reasons a and b and a finding for b, the result is a with severity unknown, then the
    // finding for b.
    for (const json::Value &code : asList(at(record, "reasons"))) {
        if (code.is_string() && !namesFinding(code))
            reasons.push_back(json::Object {{"code", code}, {"severity", "unknown"}});
    }
    for (const json::Object &finding : findings)
        reasons.push_back(reasonOfFinding(finding));
    return json::Object {{"reasons", std::move(reasons)}};
}

OrvexResearchAssessmentRecord OrvexResearchAssessmentRecord::fromJson(const json::Object &object)
{
    OrvexResearchAssessmentRecord record;
    record.runId = textOr(at(object, "run_id"));
    record.hash = textOr(at(object, "hash"));
    record.originalArtifactId = textForm(at(object, "original_artifact_id"));
    record.originalArtifactHash = textForm(at(object, "original_artifact_hash"));
    record.state = textForm(at(object, "state"), QStringLiteral("unverified"));
    record.assessmentRevision = textForm(at(object, "assessment_revision"));
    record.originalCutoff = asNullableUtcTime(textForm(at(object, "original_cutoff")));
    record.assessedAt = asNullableUtcTime(textForm(at(object, "assessed_at")));
    const json::Value *assessment = at(object, "assessment");
    // The server's own assessment comes first; the diagnostics fill in only when there is none.
    record.assessment = assessment
        ? OrvexResearchEvidenceQuality::fromJson(assessment)
        : OrvexResearchEvidenceQuality::fromJson(orvexResearchAssessmentDiagnostics(object));
    // The whole object is kept because binding() works out the diagnostics from it again.
    record.raw = object;
    return record;
}

OrvexResearchAssessmentBinding OrvexResearchAssessmentRecord::binding() const
{
    // The values are matched to the binding's fields by position, so their order must follow that
    // type. The last one is the diagnostics quality, built even when the server sent an
    // assessment.
    return {runId, hash, originalArtifactId, originalArtifactHash, state, assessmentRevision,
        originalCutoff, assessment,
        OrvexResearchEvidenceQuality::fromJson(orvexResearchAssessmentDiagnostics(raw))};
}

OrvexResearchEvidenceQuality orvexResearchBoundQuality(const OrvexResearchArtifact &artifact,
    const std::optional<OrvexResearchAssessmentRecord> &record)
{
    if (!record)
        return orvexResearchBoundQuality(artifact, nullptr);
    // The binding is a local whose address is passed on, so it has to live until the call returns.
    const OrvexResearchAssessmentBinding binding = record->binding();
    return orvexResearchBoundQuality(artifact, &binding);
}

OrvexResearchAssessmentCheckPage OrvexResearchAssessmentCheckPage::fromJson(
    const json::Object &object)
{
    OrvexResearchAssessmentCheckPage page;
    page.assessmentHash = textForm(at(object, "assessment_hash"));
    page.nextCursor = textForm(at(object, "next"));
    // Three arrays end up in one list, in this order, and the controller's page limit counts their
    // sum: 30 items, 15 groups and 6 supplemental entries make 51, which is over 50.
    for (const std::string_view key : {"items", "groups", "supplemental"})
        appendObjects(page.items, at(object, key));
    page.sources = objectsOf(object, "sources");
    page.contexts = objectsOf(object, "contexts");
    page.facts = objectsOf(object, "facts");
    return page;
}

} // namespace orvex
