/*
 * Gives the texts and grade impact for findings about a company's SEC filings: the original
 * documents, the facts and contexts read from them, the filing reports and the list of filings
 * itself. Many codes show their subject by prefix, such as `original_`, `fact_`, `context_`,
 * `report_` and `sec_inventory_`. The rows are compile-time constants made through one
 * CheckFamily. sortedCatalogue fetches them through the accessor at the end, copies them and sorts
 * them among the other families, after which they are found by code alone.
 */
#include "app/research/evidence/orvex_research_check_catalog_family.h"

namespace orvex {

namespace {

// This text ends up in the family field of each row below and has to stay identical to the name in
// kOrvexResearchSourceFamilies, since no code here checks that they agree.
constexpr CheckFamily kFilings {"SEC filings"};

// Blocking rows come first and qualifying ones follow, so codes with a common prefix can stand far
// apart. `report_partial` blocks, but `report_limited` qualifies because only optional sections
// are absent, and `report_complete` qualifies although nothing is wrong. In the same way
// `sec_inventory_empty_or_unparsed` blocks, while `sec_inventory_stale` does not. `not_yet_due`
// qualifies because the filing deadline had not passed. When adding a row, choose the method by
// its effect on the grade and not by what its neighbours with the same prefix use.
constexpr OrvexResearchReasonCatalogueEntry kFilingChecks[] {
    // Long explanations are split into adjacent literals, which the compiler joins with nothing
    // between them. The space before a closing quote is therefore part of the text: without it
    // this one would read "followrules".
    kFilings.blocking("foreign_private_issuer", "Foreign private issuer not supported",
        "The company files as a foreign private issuer, whose annual and interim reports follow "
        "rules this checker does not cover."),
    kFilings.blocking("filer_unclassified", "Filer category unknown",
        "The company's SEC filer category could not be determined, so its filing deadlines are "
        "unknown."),
    kFilings.blocking("original_context_missing", "Filing context missing",
        "The original filing lacked the reporting context that ties its facts to a period and "
        "entity."),
    kFilings.blocking("original_not_selected", "No original filing selected",
        "No original SEC filing was chosen as the source for this requirement."),
    kFilings.blocking("original_issuer_unverified", "Filing issuer not verified",
        "The company named in the original filing could not be matched to the researched "
        "company."),
    kFilings.blocking("original_context_unparsed", "Filing context could not be read",
        "The reporting contexts in the original filing could not be parsed."),
    kFilings.blocking("original_document_issuer_mismatch", "Filing document names another issuer",
        "The filing document belongs to a different company than the one researched."),
    kFilings.blocking("original_extractor_or_hash_mismatch",
        "Filing extraction does not match its record",
        "The extractor version or document digest differed from what was recorded when the "
        "filing was collected."),
    kFilings.blocking("fact_after_cutoff", "Filing fact dated after the cutoff",
        "A filing fact used by the report was filed after the research cutoff date."),
    kFilings.blocking("context_missing", "Fact context missing",
        "A filing fact referred to a reporting context that the filing does not define."),
    kFilings.blocking("context_after_cutoff", "Fact context ends after the cutoff",
        "A filing fact describes a period that ends after the research cutoff date."),
    kFilings.blocking("fact_issuer_mismatch", "Filing fact belongs to another issuer",
        "A filing fact was reported for a different entity than the researched company."),
    kFilings.blocking("context_integrity_mismatch", "Fact context altered since collection",
        "The reporting context of a filing fact no longer matches the digest recorded when it "
        "was collected."),
    kFilings.blocking("fact_replay_mismatch", "Filing fact could not be reproduced",
        "Reading the stored filing again gave a different value for the fact than the one "
        "recorded."),
    kFilings.blocking("report_source_shape_unknown", "Filing report format not recognised",
        "The filing report arrived in a layout the checker does not know how to read."),
    kFilings.blocking("report_partial", "Filing report only partly available",
        "Only part of the filing report could be collected, so some sections are missing."),
    kFilings.blocking("report_unpublished", "Filing report not published",
        "The filing report was not yet published on the research date."),
    kFilings.blocking("report_pending", "Filing report still being processed",
        "The filing report was still being processed when the evidence was frozen."),
    kFilings.blocking("report_no_coverage", "Filing report covers nothing required",
        "The filing report held none of the periods or items the requirement asks for."),
    kFilings.blocking("report_failed", "Filing report could not be built",
        "Building the report from the filing failed, so its figures are unavailable."),
    kFilings.blocking("report_schema_unknown", "Filing report schema not supported",
        "The filing report declared a schema version the checker does not support."),
    kFilings.blocking("report_identity_mismatch", "Filing report identity does not match",
        "The filing report's company, form or period differed from the filing it claims to "
        "describe."),
    kFilings.blocking("original_revision_unresolved", "Filing revision could not be resolved",
        "It could not be determined which revision of the filing was current at the cutoff."),
    kFilings.blocking("stale_amendment", "Superseded filing used instead of latest amendment",
        "A later 10-K/A or 10-Q/A amendment had been filed before the research cutoff date, "
        "superseding the original filing."),
    kFilings.blocking("original_extraction_incomplete", "Filing extraction incomplete",
        "Not every required section could be extracted from the original filing."),
    kFilings.blocking("document_period_mismatch", "Filing document covers another period",
        "The filing document reports a different fiscal period than the one requested."),
    kFilings.blocking("document_type_mismatch", "Filing document is of another form type",
        "The filing document is a different SEC form than the requirement calls for."),
    kFilings.blocking("sec_inventory_authority_unbound", "Filing inventory source not bound",
        "The list of the company's filings was not tied to an authoritative SEC source."),
    kFilings.blocking("sec_inventory_empty_or_unparsed", "Filing inventory empty or unreadable",
        "The list of the company's SEC filings was empty or could not be read."),
    kFilings.blocking("sec_inventory_order_or_time_unknown",
        "Filing inventory order or times unknown",
        "The filing list gave no reliable order or acceptance times, so the latest filing is "
        "uncertain."),
    kFilings.blocking("sec_inventory_shape_unknown", "Filing inventory format not recognised",
        "The list of the company's filings arrived in a layout the checker does not know."),
    kFilings.qualifying("not_yet_due", "Periodic filing not yet due",
        "The fiscal period has ended, but the statutory filing deadline had not yet passed on the "
        "research date."),
    kFilings.qualifying("report_complete", "Filing report complete",
        "The filing report was collected in full and covers every required item."),
    kFilings.qualifying("report_limited", "Filing report limited in scope",
        "The filing report covers the required period but omits some optional sections."),
    kFilings.qualifying("sec_inventory_window_not_covered",
        "Filing inventory misses part of the window",
        "The list of filings did not reach back over the whole lookback window."),
    kFilings.qualifying("sec_inventory_stale", "Filing inventory out of date",
        "The list of filings was last refreshed well before the research cutoff date."),
    kFilings.qualifying("filing_acceptance_unknown_or_after_cutoff",
        "Filing acceptance time unknown or after the cutoff",
        "The SEC acceptance time of a filing was missing or fell after the research cutoff "
        "date."),
    kFilings.qualifying("filing_form_not_supported", "Filing form not supported",
        "The filing is of a form type that the checker does not read."),
    kFilings.qualifying("filing_primary_unresolved", "Primary filing document not found",
        "The main document of the filing could not be identified among its attachments."),
    kFilings.qualifying("inventoried_original_missing_or_unparsed",
        "Listed filing missing or unreadable",
        "A filing on the company's list could not be retrieved or read."),
};

} // namespace

// Rows that look alike here describe different tests. Take a cutoff on day 105 of a year and a
// fact for a period ending on day 90 but filed on day 125: its text places it under
// `fact_after_cutoff`, which concerns the filing time, and not under `context_after_cutoff`, which
// concerns the end of the period. `filing_acceptance_unknown_or_after_cutoff` also covers a
// missing acceptance time, and it qualifies where the other two block.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchSecFilingChecks()
{
    // The array converts to a span over the table itself, so nothing is copied at this point and
    // the caller must not expect the rows to be sorted.
    return kFilingChecks;
}

} // namespace orvex
