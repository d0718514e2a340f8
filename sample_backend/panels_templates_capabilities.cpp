/*
 * Edits a capabilities object in place: it enables a list of widget kinds, disables two others and
 * switches off the transcripts section. "widgets" must already be an object and "sections" an
 * array of objects, because the as_ calls throw for anything else, a missing key included.
 */
#include "sample_backend/panels_templates_capabilities.h"

namespace orvex::sample {

void addTemplateCapabilities(boost::json::object &capabilities)
{
    boost::json::object &widgets = capabilities["widgets"].as_object();
    // Assigning replaces an existing entry whole, so other keys it held are lost.
    for (const char *kind : {"working_capital", "share_buybacks", "solvency_stress",
             "beat_miss_estimates", "catalyst_timeline", "kpi_guidance_tracker", "call_digest",
             "revenue_mix", "competitive_landscape", "management_governance", "insider_activity",
             "why_it_moved", "stock_tldr", "multiples_bands", "relative_value_scatter",
             "operating_profile", "event_study", "benchmark_strip", "factor_profile",
             "macro_sensitivity", "bridge_waterfall", "thesis_scenarios", "implied_expectations",
             "sensitivity_grid", "kill_criteria", "risk_matrix"})
        widgets[kind] = {{"enabled", true}};
    widgets["earnings_quality"] = {{"enabled", false}};
    widgets["special_situation"] = {{"enabled", false}};
    for (boost::json::value &section : capabilities["sections"].as_array())
        if (section.as_object()["section"] == "transcripts")
            section.as_object()["enabled"] = false;
}

} // namespace orvex::sample
