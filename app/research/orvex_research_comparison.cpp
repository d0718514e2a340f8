/*
 * Parses the comparison answer from the top down: the whole answer hands each side to the run and
 * artifact parsers, and the compatibility part hands each difference to its own parser. Fields
 * that are absent or of the wrong type fall back to defaults, so a partial answer still gives a
 * usable value.
 */
#include "app/research/orvex_research_comparison.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using research::asList;
using research::asObject;
using research::at;
using research::textOr;

OrvexResearchComparisonDifference OrvexResearchComparisonDifference::fromJson(
    const json::Object &object)
{
    // The order must match the field order of the struct: all five are strings, so a swap would
    // still compile.
    return {textOr(at(object, "dimension")), textOr(at(object, "severity")),
        textOr(at(object, "message")), textOr(at(object, "left")), textOr(at(object, "right"))};
}

OrvexResearchComparisonCompatibility OrvexResearchComparisonCompatibility::fromJson(
    const json::Object &object)
{
    OrvexResearchComparisonCompatibility compatibility;
    // "comparable" is the older name; a like_for_like of the wrong type still decides.
    const json::Value *flag = research::firstNonNull(object, {"like_for_like", "comparable"});
    // With like_for_like null and comparable true the result is true; with like_for_like "yes" and
    // comparable true it is false.
    compatibility.likeForLike = research::booleanOr(flag, false);
    // Bare dimension names carry no message to show.
    for (const json::Value &element : asList(at(object, "differences"))) {
        if (element.is_object())
            compatibility.differences.append(
                OrvexResearchComparisonDifference::fromJson(element.get_object()));
    }
    return compatibility;
}

OrvexResearchComparison OrvexResearchComparison::fromJson(const json::Object &object)
{
    OrvexResearchComparison comparison;
    for (const json::Value &element : asList(at(object, "runs"))) {
        // An element that is not an object still adds an entry, read as if it were empty, so later
        // sides keep their positions.
        const json::Object &side = asObject(&element);
        OrvexResearchComparedRun compared {
            OrvexResearchRunView::fromJson(asObject(at(side, "run"))), std::nullopt};
        // A null or non-object value leaves the optional empty, which keeps "no report" distinct
        // from a report with blank fields.
        if (const json::Value *artifact = at(side, "final_artifact");
            artifact && artifact->is_object())
            compared.finalArtifact = OrvexResearchArtifact::fromJson(artifact->get_object());
        comparison.runs.append(std::move(compared));
    }
    comparison.compatibility
        = OrvexResearchComparisonCompatibility::fromJson(asObject(at(object, "compatibility")));
    return comparison;
}

} // namespace orvex
