/*
 * Copies the API's permissions into plain flags, then answers for one gate at a time from that
 * copy, so later permission changes don't reach it.
 */
#include "app/shared/app_page.h"

#include "app/core/orvex_api.h"

namespace orvex {

PageGates PageGates::of(const OrvexApi &api, bool adminHidden)
{
    return PageGates {
        .admin = api.isAdmin() && !adminHidden,
        .panels = api.canUsePanels(),
        .checklists = api.canUseChecklists(),
        .orvexResearch = api.canUseOrvexResearch(),
        .orvexWall = api.canUseOrvexWall(),
    };
}

bool PageGates::allows(PageGate gate) const
{
    switch (gate) {
    case PageGate::none:
        return true;
    case PageGate::admin:
        return admin;
    case PageGate::panels:
        return panels;
    case PageGate::checklists:
        return checklists;
    case PageGate::orvexResearch:
        return orvexResearch;
    case PageGate::orvexWall:
        return orvexWall;
    }
    // Reached only by a value outside the enum, which is refused.
    return false;
}

} // namespace orvex
