/*
 * Holds the reader texts and grade impact for findings about the company's identity and listing
 * and about its ownership filings, as two constant tables exposed through spans. A CheckFamily
 * builds each row and fills in the family name, and the method a row calls decides its impact.
 * sortedCatalogue copies both tables into the common list and sorts it by code, so row order here
 * has no effect on lookups.
 */
#include "app/research/evidence/orvex_research_check_catalog_family.h"

namespace orvex {

namespace {

// Spelled exactly as in kOrvexResearchSourceFamilies. The compiler does not compare the two, so a
// rename has to be made in both places.
constexpr CheckFamily kProfile {"Company profile"};
constexpr CheckFamily kOwnership {"Insider & ownership"};

// Blocking rows come first, then qualifying ones. The subject alone does not decide the impact:
// `insufficient_public_history` blocks because the lookback window cannot be filled, while
// `new_listing`, also about a short history, only qualifies.
constexpr OrvexResearchReasonCatalogueEntry kProfileChecks[] {
    // The arguments are code, title and explanation, all string_view, so swapping two of them
    // still compiles. Looking up `insufficient_public_history` gives this title and text with
    // family "Company profile" and impact blocking.
    kProfile.blocking("insufficient_public_history", "Too little public trading history",
        "The company has not been listed long enough for the required lookback window."),
    kProfile.blocking("listing_date_unavailable", "Listing date unavailable",
        "The date the company's shares were first listed could not be found."),
    kProfile.blocking("listing_date_ambiguous", "Listing date ambiguous",
        "Sources gave more than one listing date for the company's shares."),
    kProfile.blocking("listing_date_after_cutoff", "Listed after the research cutoff",
        "The shares were listed after the research cutoff date."),
    kProfile.blocking("fiscal_calendar_unavailable", "Fiscal calendar unavailable",
        "The company's fiscal year end could not be found."),
    kProfile.blocking("fiscal_calendar_ambiguous", "Fiscal calendar ambiguous",
        "Sources disagreed on the company's fiscal year end."),
    kProfile.blocking("issuer_mapping_ambiguous", "Issuer identity ambiguous",
        "The ticker could be matched to more than one registered company."),
    kProfile.blocking("issuer_mapping_unresolved", "Issuer identity unresolved",
        "The ticker could not be matched to a registered company."),
    kProfile.blocking("unsupported_instrument", "Security type not supported",
        "The security is a type, such as a fund or warrant, that this research does not cover."),
    kProfile.blocking("instrument_unclassified", "Security type unknown",
        "The kind of security behind the ticker could not be determined."),
    kProfile.blocking("profile_source_shape_unknown", "Profile format not recognised",
        "The company profile arrived in a layout the checker does not know how to read."),
    kProfile.blocking("profile_schema_unknown", "Profile schema not supported",
        "The company profile declared a schema version the checker does not support."),
    kProfile.blocking("issuer_identity_mismatch", "Profile names another issuer",
        "The company profile belongs to a different company than the one researched."),
    kProfile.blocking("profile_listing_mismatch", "Profile listing does not match",
        "The exchange or ticker in the profile differed from the researched listing."),
    kProfile.blocking("profile_fiscal_calendar_mismatch", "Profile fiscal year end does not match",
        "The fiscal year end in the profile differed from the one in the company's filings."),
    kProfile.qualifying("new_listing", "Recently listed company",
        "The company was listed recently, so its trading history is short."),
    kProfile.qualifying("classification_source_missing", "Sector classification missing",
        "No source gave the company's sector and industry."),
    kProfile.qualifying("classification_industry_unreviewed",
        "Industry classification not reviewed",
        "The company's industry classification has not been reviewed."),
    kProfile.qualifying("classification_regime_conflict", "Classification schemes disagree",
        "Different classification schemes placed the company in different sectors."),
    kProfile.qualifying("stale_profile", "Company profile out of date",
        "The company profile is older than allowed for the research cutoff date."),
};

// Each row in this table qualifies, so none of these findings blocks a Verified grade by its own
// impact. That differs from the SEC filings family, where the similar
// `sec_inventory_order_or_time_unknown` blocks but `inventory_identity_or_order_unknown` here does
// not. In `incomplete_listing` the word means a list of filings, not the stock exchange listing
// that the profile codes refer to.
constexpr OrvexResearchReasonCatalogueEntry kOwnershipChecks[] {
    kOwnership.qualifying("incomplete_listing", "Ownership list incomplete",
        "The list of insider or institutional filings was cut short by the source."),
    kOwnership.qualifying("inventory_request_unbound", "Ownership request not bound",
        "The request for ownership filings was not tied to the researched company and window."),
    kOwnership.qualifying("inventory_pagination_incomplete", "Ownership pages missing",
        "Not every page of the ownership filing list was collected."),
    kOwnership.qualifying("inventory_identity_or_order_unknown", "Ownership list order unknown",
        "The ownership filing list gave no reliable identity or order for its entries."),
    kOwnership.qualifying("inventory_window_not_covered",
        "Ownership list misses part of the window",
        "The ownership filing list did not cover the whole research window."),
    kOwnership.qualifying("inventory_attestation_stale", "Ownership list out of date",
        "The ownership filing list was confirmed well before the research cutoff date."),
};

} // namespace

// The span takes its length from the array, so a new row needs no count changed anywhere.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchCompanyProfileChecks()
{
    return kProfileChecks;
}

std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchOwnershipChecks()
{
    return kOwnershipChecks;
}

} // namespace orvex
