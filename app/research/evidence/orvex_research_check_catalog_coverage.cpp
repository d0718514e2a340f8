/*
 * Supplies the catalogue rows for findings that are not tied to one kind of source: whether
 * evidence was collected, accepted, known by the cutoff, stored unchanged, qualified again with
 * the same result and covered by the analysts. The rows are constants built through one
 * CheckFamily and handed out as a span. sortedCatalogue reads this family last and then sorts
 * everything by code, so neither the table's place nor its row order reaches a lookup. No check
 * runs here; the rows only give a code its title, explanation, family and impact.
 */
#include "app/research/evidence/orvex_research_check_catalog_family.h"

namespace orvex {

namespace {

// Both CheckFamily methods copy this name into the rows they make, so it is set once for the whole
// table. It equals the last name in kOrvexResearchSourceFamilies; changing only one of them would
// leave these rows under a family that the list does not contain.
constexpr CheckFamily kCoverage {"Evidence coverage"};

// The impact tells how a finding bears on the grade and is not a pass or fail flag.
// `requirement_satisfied` reports a good result, yet it is written as qualifying because
// OrvexResearchCheckImpact has just two values. The requirement codes are split accordingly:
// `requirement_failing` and `requirement_unknown` block, while `requirement_degraded`,
// `requirement_satisfied` and `requirement_not_applicable` qualify. Code that reads these rows
// therefore cannot take qualifying to mean that something went wrong. Moving a row between the two
// methods changes its effect on the grade even if its texts stay the same.
constexpr OrvexResearchReasonCatalogueEntry kCoverageChecks[] {
    // Several codes differ by a prefix and are still separate findings. `after_cutoff` covers a
    // record published or dated too late, `source_after_cutoff` one collected too late, and
    // `published_after_cutoff` one published too late. Lookup compares the whole code and never
    // falls back to a shorter one, so each needs its own row. A new code has to be ASCII and at
    // most 96 characters, or orvexResearchCatalogueEntry returns nullptr although the row is in
    // the sorted list. The longest here, `original_publication_has_no_supported_assessment`, has
    // 48.
    kCoverage.blocking("no_applicable_rule", "No verification rule applies",
        "No verification rule covers this kind of source, so it could not be checked."),
    kCoverage.blocking("missing_members", "Expected periods or sessions missing",
        "One or more expected reporting periods, filings, or trading sessions were missing from "
        "the collected sources."),
    kCoverage.blocking("source_not_accepted", "Source not accepted",
        "The source failed the acceptance rules and was not admitted as evidence."),
    kCoverage.blocking("after_cutoff", "Source dated after the research cutoff",
        "This record was published or dated after the research cutoff date and could not be "
        "used."),
    kCoverage.blocking("source_unavailable", "Source unavailable",
        "The source could not be retrieved when the evidence was collected."),
    kCoverage.blocking("source_not_read", "Source not read",
        "The source was collected but never read by the research stages."),
    kCoverage.blocking("evidence_unverified", "Evidence not verified",
        "The evidence item has not passed verification against its source."),
    kCoverage.blocking("requirement_failing", "Required source group failed",
        "A required group of sources failed its verification checks."),
    kCoverage.blocking("requirement_unknown", "Requirement unknown",
        "The check refers to a source requirement this version does not define."),
    kCoverage.blocking("qualification_blocking",
        "Mandatory source conflict blocks full verification",
        "A material discrepancy or missing mandatory disclosure prevented the evidence from "
        "reaching a Verified grade."),
    kCoverage.blocking("source_not_selected", "Source not selected",
        "No source was chosen to satisfy this requirement."),
    kCoverage.blocking("source_adapter_unsupported", "Source reader not supported",
        "The source came through a reader this version of the checker does not support."),
    kCoverage.blocking("retained_bytes_unavailable", "Stored copy of the source missing",
        "The stored copy of the source document is no longer available for checking."),
    kCoverage.blocking("source_after_cutoff", "Source collected after the cutoff",
        "The source was collected after the research cutoff date."),
    kCoverage.blocking("raw_integrity_mismatch", "Source checksum did not match stored payload",
        "The stored source document failed its cryptographic integrity check against the "
        "recorded SHA-256 digest."),
    kCoverage.blocking("published_after_cutoff", "Published after the cutoff",
        "The source was published after the research cutoff date."),
    kCoverage.blocking("qualification_unavailable", "Source qualification unavailable",
        "The record of which sources qualified as evidence could not be found."),
    kCoverage.blocking("qualification_binding_mismatch", "Source qualification does not match",
        "The qualification record belongs to different evidence than the report used."),
    kCoverage.blocking("qualification_replay_failed", "Source qualification could not be repeated",
        "Checking the sources' qualification again gave a different result."),
    kCoverage.blocking("qualification_insufficient", "Sources insufficient",
        "The qualified sources do not meet the minimum the report requires."),
    kCoverage.blocking("mandatory_coverage_gap", "Mandatory coverage gap",
        "A source group that every report must cover was not covered."),
    kCoverage.blocking("mandatory_evidence_missing", "Mandatory evidence missing",
        "Evidence that every report must include was not collected."),
    kCoverage.blocking("coverage_overstated", "Coverage overstated",
        "An analyst claimed to have covered sources that were not in its evidence."),
    kCoverage.blocking("coverage_differs_from_analyst", "Coverage differs from the analyst's",
        "The coverage recorded for the report differs from what the analyst reported."),
    kCoverage.blocking("mandatory_analyst_missing", "Mandatory analyst missing",
        "An analyst stage that every report needs did not contribute."),
    kCoverage.blocking("analyst_coverage_unreadable", "Analyst coverage unreadable",
        "An analyst's coverage table could not be read."),
    kCoverage.blocking("coverage_roles", "Coverage roles invalid",
        "The coverage table assigned sources to analyst roles that do not exist."),
    kCoverage.blocking("not_known_at_cutoff", "Not known at the cutoff",
        "The information was not publicly known on the research cutoff date."),
    kCoverage.blocking("source_not_known_at_cutoff", "Source not known at the cutoff",
        "The source was not publicly available on the research cutoff date."),
    kCoverage.blocking("manifest_malformed", "Evidence manifest malformed",
        "The frozen evidence manifest could not be read."),
    kCoverage.blocking("evidence_outside_manifest", "Evidence outside the manifest",
        "The report used evidence that is not listed in the frozen evidence manifest."),
    kCoverage.blocking("evidence_outside_run", "Evidence from another run",
        "The report used evidence collected for another research run."),
    kCoverage.blocking("source_outside_allowlist", "Source not on the allowed list",
        "The source is not one of the sources research reports may use."),
    kCoverage.blocking("manifest_evidence_unresolved", "Manifest entry not found",
        "An entry of the evidence manifest did not lead to stored evidence."),
    kCoverage.blocking("original_qualification_unavailable", "Original qualification unavailable",
        "The source qualification made when the report was written could not be found."),
    kCoverage.blocking("frozen_qualification_replay_failed",
        "Frozen qualification could not be repeated",
        "Checking the frozen source qualification again gave a different result."),
    kCoverage.qualifying("not_material_to_profile", "Not material for this company",
        "The source group does not matter for this kind of company, so its absence was "
        "accepted."),
    kCoverage.qualifying("supplemental_context", "Supplemental context only",
        "The source was used as background and not as evidence for a claim."),
    kCoverage.qualifying("interpretive_context", "Interpretive context only",
        "The source informed interpretation but does not state a checked fact."),
    kCoverage.qualifying("empty_vendor_result", "Data provider returned nothing",
        "The data provider answered with an empty result for this request."),
    kCoverage.qualifying("stale", "Source is older than the freshness window",
        "The most recent available record is older than allowed for the research cutoff date."),
    kCoverage.qualifying("freshness_unverifiable", "Freshness cannot be checked",
        "The source carries no date, so its freshness could not be checked."),
    kCoverage.qualifying("requirement_degraded", "Required source group partly verified",
        "Some records of this source group could not be verified, but enough were to continue."),
    kCoverage.qualifying("requirement_satisfied", "Required source group verified",
        "All expected records in this source group were present and verified."),
    kCoverage.qualifying("requirement_not_applicable", "Requirement does not apply",
        "This source requirement does not apply to the researched company."),
    kCoverage.qualifying("freshness_not_evaluated", "Freshness not evaluated",
        "The freshness of this source was not checked."),
    kCoverage.qualifying("legacy_prompt_unverified",
        "Earlier report version generated before automated source grading",
        "This report was created under an earlier prompt version before source-by-source "
        "verification was introduced."),
    kCoverage.qualifying("unrecognized_check", "Check not recognised by the server",
        "The server ran a check it could not classify, so its result is shown without a rule."),
    kCoverage.qualifying("evidence_strength_downgraded", "Evidence grade lowered",
        "The evidence grade was lowered because of the qualifying findings listed here."),
    kCoverage.qualifying("original_publication_has_no_supported_assessment",
        "Original report has no supported assessment",
        "The report as first published carried no evidence assessment in a supported format."),
};

} // namespace

// The catalogue copies these rows, so a pointer from orvexResearchCatalogueEntry refers to the
// sorted copy and not to this table. Compare entries by code and not by address. The copies still
// share the texts, because a string_view holds only a pointer and a length into the literal.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchCoverageChecks()
{
    // Returning a view of the array is valid because the table has static storage; a table local
    // to this function would need to be static too.
    return kCoverageChecks;
}

} // namespace orvex
