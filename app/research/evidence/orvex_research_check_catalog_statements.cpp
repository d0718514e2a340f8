/*
 * Supplies the fixed texts and default impact for checks on financial statements, from missing
 * periods and line items to figures that disagree with an SEC filing. One constexpr table is built
 * through a single CheckFamily and leaves through one function as a read-only span. The rows
 * describe outcomes found elsewhere; no figure is compared or computed here. What a reader finally
 * sees also depends on the reason record, whose own title, explanation, impact and severity take
 * precedence over a catalogue row.
 */
#include "app/research/evidence/orvex_research_check_catalog_family.h"

namespace orvex {

namespace {

// familyByKeys answers with this same text for "statements." requirements and for members such as
// "income:", "quarter|" or "debt:", and for the requirement "supplemental.debt". The debt rows
// below therefore land in the same group whether the family is found by key or by code. A change
// of spelling has to be made in both places, or the reasons split into two groups.
constexpr CheckFamily kStatements {"Financial statements"};

// Rows through reporting_period_undated block, and those from ttm_requires_four_quarters to the
// end qualify. The second part also holds outcomes that are not failures, such as field_reported,
// field_known_zero and reviewed_period. Creating one of those with blocking() would label an
// accepted figure "Blocking" wherever its record gives neither an impact nor a known severity.
constexpr OrvexResearchReasonCatalogueEntry kStatementChecks[] {
    // Similar codes differ in weight and are not interchangeable.
    // ttm_requires_four_standalone_quarters blocks, while ttm_requires_four_quarters qualifies.
    // field_provider_zero_sentinel blocks because the feed sent zero where the filing gave no
    // value, while field_known_zero qualifies because the filing itself says zero. In the same way
    // field_missing blocks for an expected line item that is absent, while field_not_reported
    // qualifies for one the company did not report.
    kStatements.blocking("no_eligible_periods", "No eligible reporting periods in window",
        "No completed fiscal periods fell within the required historical lookback window as of "
        "the research date."),
    kStatements.blocking("ttm_basis_unknown", "Trailing twelve-month basis unknown",
        "The source did not say which quarters its trailing twelve-month figures were built "
        "from."),
    kStatements.blocking("missing_fields", "Required statement fields missing",
        "One or more line items the analysis needs were absent from the collected financial "
        "statements."),
    kStatements.blocking("ttm_inputs_incomplete", "Trailing twelve-month inputs incomplete",
        "Not every quarter needed for the trailing twelve-month figure was available."),
    kStatements.blocking("ttm_inputs_unverified", "Trailing twelve-month inputs unverified",
        "The quarters behind the trailing twelve-month figure could not each be verified against "
        "their source."),
    kStatements.blocking("ttm_requires_four_standalone_quarters",
        "Trailing twelve months need four standalone quarters",
        "The trailing twelve-month figure could not be built from four standalone fiscal "
        "quarters."),
    kStatements.blocking("source_agreement_mismatch",
        "Provider figure disagrees with primary SEC filing",
        "A financial statement figure from the data feed differed from the corresponding number "
        "reported in the company's SEC filing."),
    kStatements.blocking("accounting_identity_mismatch", "Accounting identity does not hold",
        "Reported totals did not add up, for example assets differing from liabilities plus "
        "equity beyond rounding."),
    kStatements.blocking("statement_source_shape_unknown", "Statement source format not recognised",
        "The financial statement source arrived in a layout the checker does not know how to "
        "read."),
    kStatements.blocking("statement_schema_unknown", "Statement schema version not supported",
        "The financial statement record declared a schema version the checker does not "
        "support."),
    kStatements.blocking("required_period_missing_or_ambiguous",
        "Required period missing or ambiguous",
        "A fiscal period the analysis needs was either absent or matched more than one "
        "statement."),
    kStatements.blocking("fiscal_label_mismatch", "Fiscal period label does not match dates",
        "The fiscal year or quarter label of a statement disagreed with its reported start and "
        "end dates."),
    kStatements.blocking("period_or_issuer_mismatch",
        "Statement belongs to another period or issuer",
        "A collected statement named a different company or reporting period than the one "
        "requested."),
    kStatements.blocking("currency_unknown", "Reporting currency unknown",
        "The statement did not state the currency its figures are reported in."),
    kStatements.blocking("duration_start_mismatch", "Period start date does not match duration",
        "A flow figure's start date did not fit the quarter or year it was reported for."),
    kStatements.blocking("statement_extraction_unknown", "Statement extraction method unknown",
        "The record did not say how its figures were extracted from the filing, so they could "
        "not be traced."),
    kStatements.blocking("required_field_missing", "Required line item missing",
        "A line item that the research requirement marks as mandatory was not reported."),
    kStatements.blocking("field_missing", "Line item missing",
        "An expected line item was absent from the statement for this period."),
    kStatements.blocking("field_provider_zero_sentinel",
        "Provider substituted zero for an unreported figure",
        "The data feed reported zero where the primary SEC filing did not report a value, so the "
        "zero was rejected as a placeholder."),
    kStatements.blocking("field_invalid", "Line item value invalid",
        "A line item held a value that is not a usable number, such as text or an impossible "
        "sign."),
    kStatements.blocking("original_value_unavailable", "Original filing value unavailable",
        "The value could not be read from the original SEC filing to confirm the provider "
        "figure."),
    kStatements.blocking("original_fact_pointer_missing", "No link to the original filing fact",
        "The figure carried no reference to the tagged fact in the filing it was taken from."),
    kStatements.blocking("metric_mapping_unreviewed", "Metric mapping not reviewed",
        "The mapping from the filing's tag to this metric has not been reviewed, so the figure "
        "may measure something else."),
    kStatements.blocking("original_fact_missing_or_ambiguous",
        "Original filing fact missing or ambiguous",
        "The filing held no matching tagged fact, or more than one that could be meant."),
    kStatements.blocking("fact_context_or_unit_mismatch", "Filing fact context or unit mismatch",
        "The filing fact was reported for another period, entity or unit than the figure it was "
        "meant to confirm."),
    kStatements.blocking("fiscal_mapping_unknown", "Fiscal calendar mapping unknown",
        "The company's fiscal periods could not be mapped to calendar dates for this "
        "statement."),
    kStatements.blocking("invalid_decimal", "Figure is not a valid decimal",
        "A reported figure could not be read as an exact decimal number."),
    kStatements.blocking("free_cash_flow_original_inputs_missing",
        "Free cash flow inputs missing from the filing",
        "Operating cash flow or capital expenditure could not be found in the original filing to "
        "confirm free cash flow."),
    kStatements.blocking("free_cash_flow_context_mismatch",
        "Free cash flow inputs cover different periods",
        "The operating cash flow and capital expenditure behind free cash flow were reported for "
        "different periods or entities."),
    kStatements.blocking("accounting_inputs_unavailable", "Accounting inputs unavailable",
        "The figures needed to check the statement's accounting relationships were not "
        "available."),
    kStatements.blocking("reporting_period_undated", "Reporting period has no dates",
        "The statement did not give the start or end date of the period it covers."),
    kStatements.qualifying("ttm_requires_four_quarters",
        "Trailing twelve months built from fewer than four quarters",
        "Fewer than four quarters were available, so trailing twelve-month figures were limited."),
    kStatements.qualifying("field_not_reported", "Line item not reported by the company",
        "The company did not report this line item for the period, so it was left empty rather "
        "than guessed."),
    kStatements.qualifying("field_derived", "Line item derived from other figures",
        "The figure was calculated from other reported line items instead of being reported "
        "directly."),
    kStatements.qualifying("field_reported", "Line item taken as reported",
        "The figure was used exactly as the company reported it."),
    kStatements.qualifying("field_known_zero", "Line item reported as zero",
        "The filing itself reported zero for this line item, so the zero was kept."),
    kStatements.qualifying("debt_components_unclassified", "Debt components not classified",
        "Some borrowings could not be split into short-term and long-term debt."),
    kStatements.qualifying("debt_original_components_missing_or_ambiguous",
        "Debt components missing or ambiguous in the filing",
        "The debt components in the original filing were absent or could be read more than one "
        "way."),
    kStatements.qualifying("debt_context_mismatch", "Debt figures cover different dates",
        "The debt components were reported as of different balance-sheet dates."),
    kStatements.qualifying("reviewed_period", "Period figures reviewed",
        "The figures for this period were reviewed against the filing and accepted."),
};

} // namespace

// An entry is a default, not a verdict. Take a record with code accounting_identity_mismatch,
// severity "warning", member key "10-k:annual" and no other fields. Its title and explanation come
// from the row above, its impact is "qualifying" because the severity outranks the row's blocking,
// and its family is SEC filings because the member key outranks the row's family.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchFinancialStatementChecks()
{
    // The span points at kStatementChecks itself rather than at a copy, and its elements are
    // const, so callers cannot alter the wording. The codes are plain strings, so the compiler
    // does not notice when one is renamed. Records that still hold the old code would then find no
    // entry for it: title() would show "Unrecognised check" with the code, and impact() would
    // return "blocking" unless the record declares otherwise, even for a row that qualifies today.
    return kStatementChecks;
}

} // namespace orvex
