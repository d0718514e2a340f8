/*
 * Produces the evidence assessment of a sample dossier from the symbol and the cutoff alone, so
 * equal input gives equal JSON. Hashes are digests of the symbol and a field label, while counts,
 * versions and reasons are constants. The fault argument selects at most one deviation, and the
 * remaining fields keep their normal values.
 */
#include "sample_backend/research_evidence_assessment.h"

#include "sample_backend/research_run_json.h"

#include <QCryptographicHash>

namespace orvex::sample {

namespace {

using boost::json::object;

// Hashes "symbol/label", for example "XYZ/policy", into 64 lowercase hex digits. The label keeps
// the digests of one symbol different from each other.
std::string sampleDigest(const QString &symbol, const char *what)
{
    return QCryptographicHash::hash(
        (symbol + u'/' + QLatin1String(what)).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

object assessmentCounts(int expected, int observed, int verified)
{
    return {{"expected", expected}, {"observed", observed}, {"verified", verified}};
}

object assessmentReason(
    const char *code, const char *requirement, const char *member, const char *severity)
{
    return {{"code", code}, {"requirement_id", requirement}, {"member_key", member},
        {"severity", severity}};
}

} // namespace

// The entries vary in how complete they are: some lack a severity, a member or a requirement,
// given as empty strings and not left out. " Warning " carries spaces and a capital, so a reader
// that compares it exactly with "warning" finds no match.
boost::json::array sampleEvidenceReasons()
{
    return {assessmentReason(
                "missing_sessions", "prices.daily.sessions", "prices:2026-06-30", "blocking"),
        assessmentReason("not_yet_due", "filings.10q.quarterly", "10-q:FY2026Q3", "warning"),
        assessmentReason("value_mismatch", "numeric", "final:/claims/0/numeric_value", ""),
        assessmentReason("stale", "profile.snapshot", "", ""),
        assessmentReason("sample_feed_drift", "statements.income", "quarter:FY2026Q2", " Warning "),
        assessmentReason("sample_unlisted_probe", "", "", "")};
}

boost::json::object sampleEvidenceAssessment(
    const QString &symbol, const QDateTime &cutoff, SampleEvidenceAssessmentFault fault)
{
    using Fault = SampleEvidenceAssessmentFault;
    const std::string hash = sampleDigest(symbol, "assessment");
    std::string qualificationHash = "sha256:" + sampleDigest(symbol, "qualification");
    // Capitalises the whole text, so the prefix becomes "SHA256:" too.
    if (fault == Fault::uppercaseHash)
        qualificationHash = QString::fromStdString(qualificationHash).toUpper().toStdString();
    const QDateTime assessed = fault == Fault::cutoffOneSecondLater ? cutoff.addSecs(1) : cutoff;
    // The overall counts are the sums of the five dimensions: expected 12+12+8+6+4 = 42, observed
    // 12+11+8+5+4 = 40, verified 11+10+8+5+3 = 37. Change them together. The zeroCounts fault
    // clears only the overall counts and leaves the dimensions as they are.
    return {{"grade", "qualified"}, {"version", "evidence-grade-v1"},
        {"source_manifest_version", "closed-evidence-manifest-v1"},
        {"counts",
            fault == Fault::zeroCounts ? assessmentCounts(0, 0, 0) : assessmentCounts(42, 40, 37)},
        {"cutoff", researchTime(assessed)},
        {"dimensions",
            {{"completeness", assessmentCounts(12, 12, 11)},
                {"freshness", assessmentCounts(12, 11, 10)},
                {"provenance", assessmentCounts(8, 8, 8)},
                {"consistency", assessmentCounts(6, 5, 5)},
                {"claim_support", assessmentCounts(4, 4, 3)}}},
        {"hash", fault == Fault::prefixedHash ? "sha256:" + hash : hash},
        {"policy_hash", sampleDigest(symbol, "policy")},
        {"checker_hash", "sha256:" + sampleDigest(symbol, "checker")},
        {"inventory_hash", sampleDigest(symbol, "inventory")},
        {"source_manifest_hash", sampleDigest(symbol, "manifest")},
        {"evidence_hash", sampleDigest(symbol, "evidence")},
        {"qualification_hash", qualificationHash}, {"symbol", symbol.toStdString()},
        {"policy_id", "orvex-evidence-policy"}, {"policy_version", "2026.3"},
        {"checker_version", "checker-4.2.0"}, {"reasons", sampleEvidenceReasons()}};
}

} // namespace orvex::sample
