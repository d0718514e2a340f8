/*
 * Reads the answer of the stage list into typed values: the page reader hands every element of
 * "stages" to the stage reader. Enumerations are derived from the raw text stored just before
 * them, and that text is kept, so a value the enumeration does not list can still be told from
 * others that became `unknown`.
 */
#include "app/research/orvex_research_stages.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using research::at;
using research::firstNonNull;
using research::textOr;
using research::textOrNone;

OrvexResearchStageView OrvexResearchStageView::fromJson(const json::Object &object)
{
    OrvexResearchStageView stage;
    stage.id = textOr(at(object, "id"));
    stage.rawNodeKey = textOr(at(object, "node_key"));
    stage.nodeKey = research::fromWire<OrvexResearchNodeKey>(stage.rawNodeKey);
    stage.rawRole = textOrNone(at(object, "role"));
    // An absent role leaves `role` unset, whereas a role text that is not listed sets it to
    // `unknown`.
    if (stage.rawRole)
        stage.role = research::fromWire<OrvexResearchRoleId>(*stage.rawRole);
    stage.round = research::asInt(at(object, "round"));
    // The fallback is true, the same as the member's default.
    stage.mandatory = research::booleanOr(at(object, "mandatory"), true);
    stage.prerequisites = research::asStringList(at(object, "prerequisites"));
    stage.rawStatus = textOr(at(object, "status"));
    stage.status = research::fromWire<OrvexResearchStageStatus>(stage.rawStatus);
    // Two wire names are accepted for the same value, here and for the artifact and the error
    // category below.
    stage.attempts = OrvexResearchIntegerView::fromDynamic(
        firstNonNull(object, {"attempt_count", "attempts"}));
    stage.maxAttempts = OrvexResearchIntegerView::fromDynamic(at(object, "max_attempts"));
    stage.currentArtifactId
        = textOrNone(firstNonNull(object, {"current_artifact_id", "committed_artifact_id"}));
    stage.rawLastErrorCategory
        = textOrNone(firstNonNull(object, {"last_error_category", "error_category"}));
    if (stage.rawLastErrorCategory) {
        stage.lastErrorCategory
            = research::fromWire<OrvexResearchErrorCategory>(*stage.rawLastErrorCategory);
    }
    // This may hold the ready or creation time, since those names are accepted too. `updatedAt` is
    // parsed from the same text, so the two agree on their source.
    stage.rawUpdatedAt = textOr(firstNonNull(object, {"updated_at", "ready_at", "created_at"}));
    stage.updatedAt = research::asUtcTime(stage.rawUpdatedAt);
    return stage;
}

OrvexResearchStagePage OrvexResearchStagePage::fromJson(const json::Object &object)
{
    OrvexResearchStagePage page;
    for (const json::Value &element : research::asList(at(object, "stages")))
        page.stages.append(OrvexResearchStageView::fromJson(research::asObject(&element)));
    return page;
}

} // namespace orvex
