/*
 * Checks the parts of a research link before the page state acts on them.
 */
#include "app/research/page/orvex_research_page_links.h"

#include "app/research/orvex_research_validation.h"

namespace orvex {

std::optional<OrvexResearchLayerSlug> orvexResearchLayerFromLink(
    const std::optional<QString> &segment)
{
    if (!segment)
        return std::nullopt;
    return tryParseOrvexResearchLayerSlug(*segment);
}

bool orvexResearchTargetRunIdsValid(const OrvexResearchTarget &target)
{
    const auto valid = [](const QString &id) { return isValidOrvexResearchUuid(id.trimmed()); };
    // An absent id passes, so a target with neither run nor pair is valid; in a pair, one bad id
    // rejects the whole target.
    if (target.runId && !valid(*target.runId))
        return false;
    return !target.compareRuns
        || (valid(target.compareRuns->first) && valid(target.compareRuns->second));
}

} // namespace orvex
