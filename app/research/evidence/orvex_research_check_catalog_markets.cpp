/*
 * Holds the wording, family and default impact for checks on earnings call transcripts, market
 * quotes and daily price bars. The rows are compile-time constants made through a CheckFamily, and
 * two functions hand them out as read-only spans. OrvexResearchEvidenceReason falls back on
 * catalogue entries of this kind when a record brings no title, explanation or usable impact of
 * its own. No check runs here and no state changes, so the tables need no set-up call before they
 * are read.
 */
#include "app/research/evidence/orvex_research_check_catalog_family.h"

namespace orvex {

namespace {

// familyByKeys returns the same text for "transcripts." requirements and "earnings_call:" members.
// Reasons are grouped by exact string comparison, so a different spelling here would split call
// reasons into two groups.
constexpr CheckFamily kCalls {"Earnings calls"};
// Has to be constexpr and stand above kPriceChecks, because its member calls are evaluated while
// that constexpr array is built.
constexpr CheckFamily kPrices {"Market prices"};

// All rows qualify, so a reason that carries just one of these codes does not block. A record can
// still block by declaring the impact "blocking" or a severity such as "error", since impact()
// looks at both before the catalogue.
constexpr OrvexResearchReasonCatalogueEntry kCallChecks[] {
    // The arguments are code, title and explanation, all plain text, so two swapped by mistake
    // would still compile. Adjacent literals are joined with nothing between them, which is why a
    // fragment that stops mid-sentence ends in a space.
    kCalls.qualifying("no_earnings_calls", "No earnings call transcripts available",
        "No earnings call transcript was available for the periods in the research window."),
    kCalls.qualifying("transcript_parser_unknown", "Transcript parser unknown",
        "The transcript record did not say which parser read it, so its structure could not be "
        "trusted."),
    kCalls.qualifying("transcript_source_shape_unknown", "Transcript format not recognised",
        "The transcript arrived in a layout the checker does not know how to read."),
    kCalls.qualifying("transcript_version_unreadable", "Transcript version unreadable",
        "The transcript's version information could not be read, so later corrections cannot be "
        "ruled out."),
    kCalls.qualifying("transcript_identity_or_body_mismatch",
        "Transcript does not match its record",
        "The transcript's company, call date or text differed from what was recorded when it was "
        "collected."),
    kCalls.qualifying("published_call_unconfirmed", "Earnings call not confirmed",
        "It could not be confirmed that the call took place as listed in the earnings "
        "calendar."),
    kCalls.qualifying(
        "empty_transcript", "Transcript is empty", "The transcript contained no spoken text."),
    kCalls.qualifying("qa_boundary_unknown", "Question-and-answer section not located",
        "The point where prepared remarks end and analyst questions begin could not be found."),
};

// Rows up to basis_unproven block, and those from missing_adjusted_close onwards qualify. A reason
// with just the code stale_quote therefore reads "Blocking", while one with just
// insufficient_history reads "Qualifying". Choosing between blocking() and qualifying() for a new
// row decides this default.
constexpr OrvexResearchReasonCatalogueEntry kPriceChecks[] {
    // Several codes look alike but name different causes. quote_schema_unknown is about the
    // version a quote declares, history_schema_unknown about the version of the daily history, and
    // market_source_shape_unknown about the layout of the data. Using one for another would show
    // the reader the wrong explanation.
    kPrices.blocking("quote_schema_unknown", "Quote schema not supported",
        "The market quote declared a schema version the checker does not support."),
    kPrices.blocking("quote_invalid", "Market quote invalid",
        "The market quote held a missing, zero or negative price."),
    kPrices.blocking("quote_cannot_satisfy_history", "Quote does not fit the price history",
        "The latest quote could not be reconciled with the daily price history it should "
        "extend."),
    kPrices.blocking("market_source_shape_unknown", "Market data format not recognised",
        "The market data arrived in a layout the checker does not know how to read."),
    kPrices.blocking("history_schema_unknown", "Price history schema not supported",
        "The daily price history declared a schema version the checker does not support."),
    kPrices.blocking("market_currency_unconfirmed", "Trading currency not confirmed",
        "The currency the shares trade in could not be confirmed."),
    kPrices.blocking("history_issuer_or_currency_mismatch",
        "Price history belongs to another security or currency",
        "The daily price history named a different security or currency than the one "
        "researched."),
    kPrices.blocking("history_date_unknown", "Price bar has no date",
        "A daily price bar carried no readable trading date."),
    kPrices.blocking("history_values_invalid", "Price bar values invalid",
        "A daily price bar held impossible values, such as a high below the low."),
    kPrices.blocking("required_session_missing_or_ambiguous",
        "Required trading day missing or ambiguous",
        "A trading day the analysis needs was absent or appeared more than once."),
    kPrices.blocking("price_expectation_unknown", "Expected trading days unknown",
        "The trading calendar for the window was unknown, so missing days could not be "
        "detected."),
    kPrices.blocking("history_input_invalid", "Price history request invalid",
        "The request for the daily price history had an invalid window or symbol."),
    kPrices.blocking("no_bars", "No price bars returned",
        "The daily price history held no bars for the research window."),
    kPrices.blocking("stale_history", "Price history out of date",
        "The last daily price bar is older than allowed for the research cutoff date."),
    kPrices.blocking("missing_sessions", "Gaps in daily trading session history",
        "One or more completed market trading days were missing from the daily price series."),
    kPrices.blocking("duplicate_sessions", "Trading day listed twice",
        "The daily price series held more than one bar for the same trading day."),
    kPrices.blocking("non_trading_day_bars", "Price bar on a market holiday",
        "The daily price series held a bar for a weekend or exchange holiday."),
    kPrices.blocking("invalid_close", "Closing price invalid",
        "A daily bar's closing price was missing, zero or negative."),
    kPrices.blocking("no_eligible_sessions", "No eligible trading days in window",
        "No completed trading days fell within the required window as of the research date."),
    kPrices.blocking("stale_quote", "Market quote out of date",
        "The latest quote is older than allowed for the research cutoff date."),
    kPrices.blocking("price_basis_mismatch", "Prices on different adjustment bases",
        "Prices compared in the report were adjusted for splits or dividends in different "
        "ways."),
    kPrices.blocking("basis_unproven", "Price adjustment basis not shown",
        "The source did not say whether its prices are raw or adjusted."),
    kPrices.qualifying("missing_adjusted_close", "Adjusted close missing",
        "Some daily bars had no dividend- and split-adjusted closing price."),
    kPrices.qualifying("unexplained_adjustment_step", "Unexplained jump in adjusted prices",
        "The adjusted price series changed in a step that no recorded split or dividend "
        "explains."),
    kPrices.qualifying("no_adjacent_adjusted_pairs", "Adjustments could not be checked",
        "No two neighbouring days had both raw and adjusted closes, so adjustments could not be "
        "tested."),
    kPrices.qualifying("corporate_actions_unattested", "Corporate actions not confirmed",
        "Splits and dividends in the window were not confirmed by a source."),
    kPrices.qualifying("symbol_lineage_unresolved", "Ticker history unresolved",
        "Earlier ticker changes or mergers could not be traced, so older prices may belong to "
        "another listing."),
    kPrices.qualifying("insufficient_history", "Price history shorter than requested",
        "Fewer trading days were available than the analysis window asks for."),
    kPrices.qualifying("undated_snapshot", "Market snapshot has no time",
        "The market data snapshot did not say when it was taken."),
    kPrices.qualifying("source_time_inexact", "Market data time is approximate",
        "The source gave only an approximate time for its prices."),
};

} // namespace

// The family in these rows is the last one consulted: a record's own source_family comes first,
// then its member key and requirement id.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchEarningsCallChecks()
{
    // The array has static storage, so the span stays valid after the return and the caller has
    // nothing to free. The length comes from the array type, so an added row is included without a
    // count to update.
    return kCallChecks;
}

// A no_bars reason whose requirement id is "statements.income" is still grouped under Financial
// statements, because orvexResearchSourceFamilyFor tries the keys before the family stored here.
std::span<const OrvexResearchReasonCatalogueEntry> orvexResearchMarketPriceChecks()
{
    return kPriceChecks;
}

} // namespace orvex
