/*
 * Holds the latest page request until it is taken, which empties the slot.
 */
#include "app/research/page/orvex_research_page_controller.h"

#include <utility>

namespace orvex {

void OrvexResearchPageController::open(const OrvexResearchTarget &target)
{
    // Stored before the signal, because a directly connected listener calls take while changed is
    // still being emitted.
    _pending = target;
    if (!_disposed)
        Q_EMIT changed();
}

std::optional<OrvexResearchTarget> OrvexResearchPageController::take()
{
    return std::exchange(_pending, std::nullopt);
}

} // namespace orvex

#include "moc_orvex_research_page_controller.cpp"
