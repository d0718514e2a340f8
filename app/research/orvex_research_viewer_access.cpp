/*
 * Derives the viewer's research access from the backend client's user object, starting from a
 * value that denies everything.
 */
#include "app/research/orvex_research_viewer_access.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

OrvexResearchViewerAccess OrvexResearchViewerAccess::fromUser(const json::Object *user)
{
    OrvexResearchViewerAccess access;
    if (!user)
        return access;
    // Only an explicit false denies here; when the field is missing or not a boolean, the presence
    // of "id" decides.
    const json::Value *authenticated = user->if_contains("authenticated");
    const bool deniedOutright
        = authenticated && authenticated->is_bool() && !authenticated->get_bool();
    access.authenticated = !deniedOutright && research::at(*user, "id") != nullptr;
    access.userId = research::textOrNone(research::at(*user, "id"));
    // These flags are read independently of `authenticated`, so a caller must check both.
    const json::Object &nav = research::asObject(research::at(*user, "nav"));
    access.researchEnabled = json::isTrue(nav, "orvex_research_enabled");
    access.llmFeaturesEnabled = json::isTrue(nav, "llm_features_enabled");
    return access;
}

} // namespace orvex
