/*
 * Generates pages of assessment checks from the offset and limit, without storing them. Each check
 * is computed from its absolute index, so a given index yields the same check on whichever page it
 * falls. The page spreads its checks over three lists and repeats the same sources, contexts and
 * facts, to which the checks refer by id. A cursor for the next page is given until the total is
 * reached.
 */
#include "sample_backend/research_assessments.h"

#include <algorithm>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

const char *const kRequirements[]
    = {"fundamentals.revenue", "fundamentals.net_income", "market.price", "filings.annual"};

// Check n: most hold, every seventh differs from the original, and a few name their member only
// by "key" or not at all.
object checkItem(int n)
{
    const bool differs = n % 7 == 3;
    object check {{"check", differs ? "value_matches_original" : "source_unchanged"},
        {"state", differs ? "mismatch" : "verified"},
        {"reason", differs ? value("restated after cutoff") : value(nullptr)},
        {"id", "chk-" + std::to_string(n + 1)}, {"left", differs ? "12.9" : "12.5"},
        {"right", "12.5"}, {"source_version_ids", array {"src-annual-2025"}},
        {"fact_ids", array {"fact-revenue", "fact-shares"}}, {"context_ids", array {"ctx-fy2025"}},
        {"reconciliation_ids", array {}}, {"mapping_version", "mapping-v3"},
        {"source_pointer", "/facts/" + std::to_string(n)}};
    object item {{"requirement_id", kRequirements[n % 4]}, {"state", check.at("state")},
        {"checks", array {std::move(check)}}};
    const std::string member = "FY2025/" + std::to_string(n + 1);
    // Indexes ending in 4 use "key", those ending in 9 name no member, and the others use
    // "member_key". So n = 4 gives "key": "FY2025/5".
    if (n % 10 == 4)
        item["key"] = member;
    else if (n % 10 != 9)
        item["member_key"] = member;
    return item;
}

// A complete filing reference, one whose file name climbs out of its folder and one without the
// raw hash: only the first may link to the original.
array sources()
{
    // Has the length of a SHA-256 in hex, 64 digits.
    const std::string sha(64, 'a');
    object observation {{"fetched_at", "2026-12-16T09:30:00Z"},
        {"recorded_at", "2026-12-16T09:30:01Z"}, {"response_status", 200}};
    return {
        object {{"version_id", "src-annual-2025"}, {"document_type", "10-K"}, {"raw_sha256", sha},
            {"first_seen_at", "2026-02-20T14:02:11Z"}, {"retrieved_at", "2026-02-20T14:02:11Z"},
            {"published",
                {{"precision", "second"}, {"raw", "2026-02-20T13:00:00-05:00"},
                    {"instant", "2026-02-20T13:00:00-05:00"}}},
            {"observations", array {observation}}, {"issuer_cik", "0000123456"},
            {"accession", "0000123456-26-000011"}, {"filename", "annual-2025.htm"}},
        object {{"version_id", "src-exhibit"}, {"endpoint", "/filings/exhibit"},
            {"raw_sha256", sha}, {"first_seen_at", "0001-01-01T00:00:00Z"},
            {"retrieved_at", "yesterday"},
            {"published", {{"precision", "day"}, {"raw", "2026-02-20"}}}, {"issuer_cik", "123456"},
            {"accession", "0000123456-26-000011"}, {"filename", "../x"}},
        object {{"version_id", "src-quarter"}, {"document_type", "10-Q"},
            {"first_seen_at", "2026-11-01T08:00:00Z"}, {"retrieved_at", "2026-11-01T08:00:00Z"},
            {"issuer_cik", "123456"}, {"accession", "0000123456-26-000042"},
            {"filename", "q3-2026.htm"}},
    };
}

// The keys are capitalised here, unlike those of the sources and facts, and must stay so for a
// reader that looks them up by exact name. "ctx-fy2025" is the id the checks refer to.
array contexts()
{
    return {
        object {{"ID", "ctx-fy2025"}, {"IssuerCIK", "123456"}, {"Basis", "duration"},
            {"Start", "2024-10-01T00:00:00-04:00"}, {"End", "2025-09-30"},
            {"Dimensions", array {}}},
        object {{"ID", "ctx-shares"}, {"IssuerCIK", "123456"}, {"Basis", "instant"},
            {"End", "2025-09-30"},
            {"Dimensions", array {"dei:EntityCommonStockSharesOutstanding"}}},
    };
}

array facts()
{
    return {
        object {{"id", "fact-revenue"}, {"concept", "us-gaap:Revenues"}, {"state", "reported"},
            {"value", "12.5"}, {"unit", "USD bn"}, {"currency", "USD"},
            {"source_pointer", "/facts/us-gaap/Revenues/0"}},
        object {{"id", "fact-shares"}, {"concept", "dei:SharesOutstanding"}, {"state", "estimated"},
            {"value", "15.2"}, {"unit", "shares bn"},
            {"source_pointer", "/facts/dei/SharesOutstanding/0"}},
    };
}

} // namespace

boost::json::object sampleAssessmentCheckPage(
    const QString &assessmentHash, int offset, int limit, bool oversized)
{
    // An offset beyond the total makes the difference negative, and max() turns that into an empty
    // page. An oversized page carries one check more than asked for.
    const int count = std::max(
        0, std::min(SampleResearchAssessments::kCheckCount - offset, limit) + (oversized ? 1 : 0));
    // Three lists the client reads as one, in this order.
    array items, groups, supplemental;
    for (int i = 0; i < count; ++i) {
        // Splits the page about 60/30/10 by integer division. With 10 checks the bounds are 6 and
        // 9: six items, three groups and one supplemental. With a single check both bounds are 0,
        // so it lands in supplemental.
        array &into = i < count * 3 / 5 ? items : i < count * 9 / 10 ? groups : supplemental;
        into.push_back(checkItem(offset + i));
    }
    // Advances by the limit even when the page is oversized, so the extra check appears again as
    // the first of the next page. An offset of 0 and a limit of 20 give "k20", or null once the
    // total is reached.
    const int next = offset + limit;
    return {{"assessment_hash", assessmentHash.toStdString()},
        {"next",
            next < SampleResearchAssessments::kCheckCount
                ? value(QStringLiteral("k%1").arg(next).toStdString())
                : value(nullptr)},
        {"items", std::move(items)}, {"groups", std::move(groups)},
        {"supplemental", std::move(supplemental)}, {"sources", sources()}, {"contexts", contexts()},
        {"facts", facts()}};
}

} // namespace orvex::sample
