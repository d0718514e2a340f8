/*
 * Provides the reader-facing text and default impact for checks on valuation ratios, the quality
 * score, share counts and segment breakdowns. Two constexpr tables, each tied to its own
 * CheckFamily, are exposed through two functions that return spans over them. The family stored
 * with a row places a reason in a group when the record names no family and its keys match none.
 * Both tables are fixed at compile time, so reading them depends on no earlier call.
 */
#include "app/research/evidence/orvex_research_check_catalog_family.h"

namespace orvex {

namespace {

// The ampersand and letter case are part of the match: familyByKeys returns exactly this text for
// "ratios." and "orvexquality." requirements, for "supplemental.ratios" and for "ratios:" members.
constexpr CheckFamily kValuation {"Valuation & ratios"};
// familyByKeys reaches the same text through the whole requirement id "supplemental.segments" or a
// member key starting with "segments:". An id such as "segments.total" matches neither, so a
// reason with that id and no member key relies on the family stored in its row.
constexpr CheckFamily kSegments {"Segment disclosures"};

// The first three rows block because the ratio mixes units or cannot be put on one unit; the
// remaining rows qualify. The title of quality_score_invalid contains an en dash, so this source
// has to be stored as UTF-8 and the text decoded as UTF-8, as catalogueText does.
constexpr OrvexResearchReasonCatalogueEntry kValuationChecks[] {
    // A mix of units still yields a plausible number. A price of 50 dollars over earnings of 5
    // euros reads as 10, which is no real multiple until one side is converted. Likewise, if one
    // receipt stands for 4 ordinary shares, earnings of 2 per share are 8 per receipt, so a
    // receipt price of 80 means a multiple of 10 and not 40.
    kValuation.blocking("currency_mismatch", "Ratio inputs in different currencies",
        "A ratio combined a price and a reported figure in different currencies without "
        "conversion."),
    kValuation.blocking("adr_ratio_unknown", "Depositary share ratio unknown",
        "The number of ordinary shares behind each depositary receipt was unknown, so per-share "
        "values could not be compared."),
    kValuation.blocking("adr_share_unit_mismatch", "Depositary and ordinary shares mixed",
        "A per-share figure mixed depositary receipts with ordinary shares."),
    kValuation.qualifying("ratios_source_shape_unknown", "Ratio source format not recognised",
        "The valuation ratios arrived in a layout the checker does not know how to read."),
    kValuation.qualifying("ratios_period_missing_or_ambiguous", "Ratio period missing or ambiguous",
        "A valuation ratio did not say which period it covers, or matched more than one."),
    kValuation.qualifying("ratio_mapping_unreviewed", "Ratio definition not reviewed",
        "The provider's definition of this ratio has not been reviewed against the report's "
        "use of it."),
    kValuation.qualifying("ratio_inputs_unverified", "Ratio inputs unverified",
        "The price or statement figures behind the ratio could not each be verified."),
    kValuation.qualifying("non_positive_denominator", "Ratio has a zero or negative base",
        "The ratio divides by a zero or negative figure, such as negative earnings, so it is not "
        "meaningful."),
    kValuation.qualifying("quality_build_parser_unknown", "OrvexQuality score parser unknown",
        "The record did not say how the OrvexQuality score was read."),
    kValuation.qualifying("quality_build_incomplete", "OrvexQuality score incomplete",
        "Some inputs of the OrvexQuality score were missing when it was built."),
    kValuation.qualifying("quality_build_stale_or_undated", "OrvexQuality score stale or undated",
        "The OrvexQuality score was built too long before the cutoff or carries no date."),
    kValuation.qualifying("quality_score_invalid", "OrvexQuality score out of valid 0–100 range",
        "The reported OrvexQuality score was outside the valid 0 to 100 numeric range."),
    kValuation.qualifying("quality_input_unpinned", "OrvexQuality inputs not pinned",
        "The inputs of the OrvexQuality score were not tied to the frozen evidence of this "
        "report."),
    kValuation.qualifying("stale_price", "Ratio uses an old price",
        "The share price behind the ratio is older than allowed for the research cutoff date."),
    kValuation.qualifying("price_basis_not_raw", "Ratio uses an adjusted price",
        "The ratio was computed from an adjusted rather than a raw traded price."),
    kValuation.qualifying("share_count_undated", "Share count has no date",
        "The share count behind a per-share figure did not say when it was measured."),
    kValuation.qualifying("share_count_stale", "Share count out of date",
        "The share count behind a per-share figure is older than the latest reported count."),
    kValuation.qualifying("weighted_average_share_count", "Weighted-average share count used",
        "A per-share figure used the period's weighted-average share count rather than the "
        "count at the cutoff."),
    kValuation.qualifying("price_split_basis_unknown", "Split basis of the price unknown",
        "It is unknown whether the price reflects share splits made in the window."),
    kValuation.qualifying("split_adjusted", "Figures adjusted for a share split",
        "Per-share figures were restated for a share split in the window."),
    kValuation.qualifying("market_cap_discrepancy", "Market capitalisation does not reconcile",
        "The reported market capitalisation differed from price times shares outstanding."),
    kValuation.qualifying("provider_value_absent", "Provider did not supply the value",
        "The data provider had no value for this ratio."),
    kValuation.qualifying("provider_value_undated", "Provider value has no date",
        "The data provider's value for this ratio carried no date."),
    kValuation.qualifying("provider_basis_differs", "Provider uses a different basis",
        "The provider computed this ratio on a different basis than the report, for example "
        "trailing against forward earnings."),
    kValuation.qualifying("multiple_discrepancy", "Valuation multiple does not reconcile",
        "A valuation multiple differed from the one recomputed from its inputs."),
    kValuation.qualifying("denominator_period_undated", "Ratio base period has no date",
        "The reported figure the ratio divides by did not say which period it covers."),
    kValuation.qualifying("not_computed", "Ratio not computed",
        "The ratio could not be computed from the available evidence."),
};

// The two blocking rows cover figures that contradict each other: segments against the total, and
// one source against another. The qualifying rows mostly cover evidence that is absent, unreviewed
// or not traceable.
constexpr OrvexResearchReasonCatalogueEntry kSegmentChecks[] {
    // Some neighbouring codes separate "nothing there" from "there but wrong".
    // recorded_reconciliation_missing means no reconciliation was recorded, while
    // recorded_reconciliation_invalid means one was recorded and does not hold.
    // segment_source_unavailable means there was no source at all, while segment_provider_empty
    // means the provider answered without a breakdown.
    kSegments.blocking("segment_total_mismatch", "Segments do not add up to the total",
        "The reported segment revenues did not sum to consolidated revenue beyond the allowed "
        "tolerance."),
    kSegments.blocking("material_segment_conflict", "Material conflict in segment figures",
        "Two sources disagreed on a segment figure large enough to change the analysis."),
    kSegments.qualifying("segment_source_unavailable", "Segment source unavailable",
        "No source of segment disclosures was available for the period."),
    kSegments.qualifying("segment_original_reconciliation_required",
        "Segment figures need the filing's reconciliation",
        "The segment figures can only be trusted against the filing's own reconciliation, which "
        "was not checked."),
    kSegments.qualifying("segment_mapping_ambiguous", "Segment mapping ambiguous",
        "A reported segment could be matched to more than one segment of the analysis."),
    kSegments.qualifying("segment_provider_empty", "Provider returned no segments",
        "The data provider returned no segment breakdown for the period."),
    kSegments.qualifying("segment_mapping_unreviewed", "Segment mapping not reviewed",
        "The mapping of the company's segments has not been reviewed."),
    kSegments.qualifying("segment_nonadditive_no_total", "Segments overlap and have no total",
        "The segments overlap, and no reported total was available to check them against."),
    kSegments.qualifying("segment_mapping_version_mismatch", "Segment mapping version differs",
        "The segment mapping used differs from the version recorded with the evidence."),
    kSegments.qualifying("segment_original_context_mismatch", "Segment figure from another context",
        "A segment figure in the filing was reported for another period or entity."),
    kSegments.qualifying("segment_tolerance_invalid", "Segment tolerance invalid",
        "The tolerance for reconciling segment totals was missing or not a valid number."),
    kSegments.qualifying("segment_member_context_mismatch", "Segment member context mismatch",
        "A segment member in the filing did not match the segment it was assigned to."),
    kSegments.qualifying("segment_input_lineage_mismatch", "Segment inputs not traceable",
        "The segment figures could not be traced back to the evidence they were taken from."),
    kSegments.qualifying("segment_sum_lineage_mismatch", "Segment sum not traceable",
        "The segment total could not be traced to the segment figures it should sum."),
    kSegments.qualifying("recorded_reconciliation_invalid", "Recorded reconciliation invalid",
        "The recorded reconciliation of segments to the consolidated total does not hold."),
    kSegments.qualifying("segment_not_comparable", "Segments not comparable across periods",
        "The company redefined its segments, so periods cannot be compared directly."),
    kSegments.qualifying("recorded_reconciliation_missing", "Segment reconciliation missing",
        "No reconciliation of segment figures to the consolidated total was recorded."),
};

} // namespace

// A stale_price reason with the member key "prices:daily" is grouped under Market prices, since
// keys are tried before the row's family. With no keys and no declared family it falls under
// Valuation & ratios.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchValuationChecks()
{
    // The conversion from array to span takes the row count from the array type, and the rows live
    // as long as the program, so the result can be kept.
    return kValuationChecks;
}

// Kept apart from the valuation rows because each table carries a different family, which decides
// the group of a reason known just by its code.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchSegmentChecks()
{
    return kSegmentChecks;
}

} // namespace orvex
