/*
 * Reads the status out of a cancel or recover answer and writes the generation into the recover
 * request body.
 */
#include "app/research/orvex_research_lifecycle_wire.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

OrvexResearchLifecycleResult OrvexResearchLifecycleResult::fromJson(
    const boost::json::object &object)
{
    const boost::json::value *inner = object.if_contains("body");
    const boost::json::object &fields
        = inner && inner->is_object() && !object.contains("run_id") ? inner->get_object() : object;
    // A missing or non-string status reaches fromWire as an empty text, not as an error.
    return {research::fromWire<OrvexResearchRunStatus>(
        research::textOr(research::at(fields, "status")))};
}

boost::json::object OrvexResearchRecoverRequest::toJson() const
{
    return {{"expected_generation", expectedGeneration}};
}

} // namespace orvex
