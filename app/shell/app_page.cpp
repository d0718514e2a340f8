/*
 * Holds the fixed description of the shell's pages and decides which of them an account may open.
 * Lookups go from enum value to row by position, and from link name to page by search. Access
 * takes two steps: a set of gates is filled from the API's current answers, then a page's own gate
 * is checked against it.
 */
#include "app/shell/app_page.h"

#include "app/core/orvex_api.h"

namespace orvex {

const std::array<AppPageInfo, 19> &appPages()
{
    // Rows must stand in the enum's order, because `pageInfo` indexes by enum value:
    // `AppPage::detail` is 9 and so must be the tenth row. A new page needs its row at the
    // matching position and the array size raised here and in the header.
    static const std::array<AppPageInfo, 19> pages {{
        {AppPage::favorites, "favorites", "Favorites", "favorites", "⌘1", PageGate::none},
        {AppPage::movers, "movers", "Movers", "movers", "⌘2", PageGate::none},
        {AppPage::indices, "indices", "Indices", "indices", "⌘3", PageGate::none},
        {AppPage::search, "search", "Search", "search", "⌘F", PageGate::none},
        {AppPage::commodities, "commodities", "Commodities", "commodities", "⌘4", PageGate::none},
        {AppPage::gurus, "gurus", "Gurus", "gurus", "⌘5", PageGate::none},
        {AppPage::orvexwire, "orvexwire", "OrvexWire", "orvexwire", "⌘6", PageGate::none},
        {AppPage::orvexblog, "orvexblog", "OrvexBlog", "orvexblog", "⌘7", PageGate::none},
        {AppPage::admin, "admin", "Admin", "admin", "⌘8", PageGate::admin},
        {AppPage::detail, "detail", "Detail", "", "", PageGate::none},
        {AppPage::settings, "settings", "Settings", "settings", "⌘,", PageGate::none},
        {AppPage::dashboard, "dashboard", "Dashboard", "dashboard", "⌘0", PageGate::none},
        {AppPage::alerts, "alerts", "Alerts", "alerts", "⌘⇧A", PageGate::none},
        {AppPage::panels, "panels", "Panels", "panels", "⌘9", PageGate::panels},
        {AppPage::news, "news", "News", "news", "", PageGate::none},
        {AppPage::checklists, "checklists", "Checklists", "checklists", "", PageGate::checklists},
        {AppPage::orvexResearch, "orvexResearch", "OrvexResearch", "orvexresearch", "",
            PageGate::orvexResearch},
        {AppPage::orvexWall, "orvexWall", "OrvexWall", "orvexwall", "", PageGate::orvexWall},
        {AppPage::strategyLab, "strategyLab", "Strategy Lab", "strategylab", "", PageGate::none},
    }};
    return pages;
}

const AppPageInfo &pageInfo(AppPage page)
{
    return appPages()[size_t(page)];
}

std::optional<AppPage> pageFromValue(const QString &value)
{
    for (const AppPageInfo &info : appPages()) {
        // Case counts: "orvexResearch" finds its page, while the sidebar spelling "orvexresearch"
        // finds none.
        if (value == QLatin1String(info.value))
            return info.page;
    }
    return std::nullopt;
}

PageGates PageGates::of(const OrvexApi &api, bool adminHidden)
{
    // The flag overrides the API, so a refused administrator loses the page even while `isAdmin()`
    // still says yes.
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
