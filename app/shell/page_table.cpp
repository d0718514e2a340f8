/*
 * Holds one row per page, with its names, sidebar entry, shortcut, gate, links and maker, and
 * answers lookups on those rows. The rows are handed out in table order, which the page stack also
 * follows when it adds its slots, so a row's position is also its widget's index. Lookups by page
 * go through a position map, while lookups by text scan the rows from the top. The table is
 * constant, so references and pointers to its rows stay valid while the program runs.
 */
#include "app/shell/page_table.h"

#include "app/admin/console/admin_home_screen.h"
#include "app/alerts/page/alerts_screen.h"
#include "app/checklists/page/checklists_screen.h"
#include "app/dashboard/dashboard_screen.h"
#include "app/favorites/favorites_screen.h"
#include "app/markets/blog/orvex_blog_screen.h"
#include "app/markets/commodities/commodities_screen.h"
#include "app/markets/commodities/contract/commodity_detail_controller.h"
#include "app/markets/commodities/contract/commodity_page.h"
#include "app/markets/funds/fund_screen.h"
#include "app/markets/gurus/gurus_screen.h"
#include "app/markets/indices/indices_screen.h"
#include "app/markets/movers/movers_screen.h"
#include "app/markets/news/news_screen.h"
#include "app/markets/wall/orvex_wall_screen.h"
#include "app/markets/wire/orvex_wire_screen.h"
#include "app/panels/page/panels_screen.h"
#include "app/panels/templates/stock_panel_hooks.h"
#include "app/research/page/orvex_research_page.h"
#include "app/search/search_screen.h"
#include "app/settings/settings_screen.h"
#include "app/stock/page/stock_page.h"
#include "app/strategylab/page/strategy_lab_screen.h"

#include <QString>

#include <array>

namespace orvex {

namespace {

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The size is a parameter because a page can answer to more than one link segment. The arrays sit
// at namespace scope and so last as long as the table, which matters to a row that only refers to
// its array.
template<size_t N>
using Links = std::array<const char *, N>;
constexpr Links<1> kDashboardLinks {"dashboard"};
constexpr Links<1> kAlertsLinks {"alerts"};
constexpr Links<1> kPanelsLinks {"panels"};
constexpr Links<1> kResearchLinks {"orvexresearch"};
constexpr Links<1> kChecklistsLinks {"checklists"};
constexpr Links<1> kFavoritesLinks {"favorites"};
constexpr Links<1> kWireLinks {"orvexwire"};
constexpr Links<1> kBlogLinks {"orvexblog"};
constexpr Links<1> kSearchLinks {"search"};
constexpr Links<1> kNewsLinks {"news"};
constexpr Links<1> kMoversLinks {"movers"};
constexpr Links<1> kIndicesLinks {"indices"};
constexpr Links<1> kCommoditiesLinks {"commodities"};
constexpr Links<1> kGurusLinks {"gurus"};
// Both segments lead to the detail row. The singular "commodity" is distinct from "commodities",
// which belongs to the list page, so the two must not be merged.
constexpr Links<2> kStockLinks {"stock", "commodity"};

// Serves as the maker of the detail row. The fund and commodity makers and the probe function are
// passed on uncalled, for the stock page to use, whereas the panel hooks are built at once from
// this context.
PageHost *makeInstrumentPage(const PageContext &context)
{
    return makeStockPage(context,
        {.fund = makeFundScreen,
            .commodity = makeCommodityScreen,
            .keepCommodityProbe = stashCommodityProbe,
            .panels = stockPanelHooks(context)});
}

// Adding a page means adding one row and raising the array size. A size too small does not
// compile, but one too large leaves a trailing row of default values. Each page may appear only
// once, because pageSlot() keeps a single position per page. Fields must stay in the order
// AppPageInfo declares them, and those left out take their defaults. Moving a row changes the
// order seen by every caller that walks the table. Each shortcut is used once: Ctrl with 0 to 9, F
// or comma, and Ctrl+Shift+A, so a new page needs another combination.
const std::array<AppPageInfo, 19> kPages {{
    {.page = AppPage::dashboard,
        .value = "dashboard",
        .label = "Dashboard",
        .sidebarId = "dashboard",
        .group = SidebarGroup::research,
        .icon = 0xE871,
        .shortcut = PageShortcut {Qt::Key_0, ctrl},
        .links = kDashboardLinks,
        .plainLink = true,
        .make = makeDashboardPage},
    {.page = AppPage::alerts,
        .value = "alerts",
        .label = "Alerts",
        .sidebarId = "alerts",
        .group = SidebarGroup::research,
        .icon = 0xE7F4,
        .shortcut = PageShortcut {Qt::Key_A, ctrlShift},
        .links = kAlertsLinks,
        .plainLink = true,
        .make = makeAlertsPage},
    {.page = AppPage::panels,
        .value = "panels",
        .label = "Panels",
        .sidebarId = "panels",
        .group = SidebarGroup::research,
        .icon = 0xE8F1,
        .shortcut = PageShortcut {Qt::Key_9, ctrl},
        .gate = PageGate::panels,
        .links = kPanelsLinks,
        .plainLink = true,
        .railWorkspace = true,
        .make = makePanelsPage},
    {.page = AppPage::orvexResearch,
        .value = "orvexResearch",
        .label = "OrvexResearch",
        .sidebarId = "orvexresearch",
        .group = SidebarGroup::research,
        .icon = 0xE8B6,
        .gate = PageGate::orvexResearch,
        .links = kResearchLinks,
        .make = makeOrvexResearchPage},
    {.page = AppPage::orvexWall,
        .value = "orvexWall",
        .label = "OrvexWall",
        .sidebarId = "orvexwall",
        .group = SidebarGroup::research,
        .icon = 0xE8F0,
        .gate = PageGate::orvexWall,
        .make = makeOrvexWallPage},
    {.page = AppPage::checklists,
        .value = "checklists",
        .label = "Checklists",
        .sidebarId = "checklists",
        .group = SidebarGroup::research,
        .icon = 0xE065,
        .gate = PageGate::checklists,
        .links = kChecklistsLinks,
        .make = makeChecklistsPage},
    {.page = AppPage::strategyLab,
        .value = "strategyLab",
        .label = "Strategy Lab",
        .sidebarId = "strategylab",
        .group = SidebarGroup::research,
        .icon = 0xE6E1,
        .make = makeStrategyLabPage},
    {.page = AppPage::favorites,
        .value = "favorites",
        .label = "Favorites",
        .sidebarId = "favorites",
        .group = SidebarGroup::research,
        .icon = 0xE838,
        .shortcut = PageShortcut {Qt::Key_1, ctrl},
        .links = kFavoritesLinks,
        .plainLink = true,
        .make = makeFavoritesPage},
    {.page = AppPage::orvexwire,
        .value = "orvexwire",
        .label = "OrvexWire",
        .sidebarId = "orvexwire",
        .group = SidebarGroup::research,
        .icon = 0xE0E5,
        .badge = SidebarBadge::unreadNews,
        .shortcut = PageShortcut {Qt::Key_6, ctrl},
        .links = kWireLinks,
        .make = makeOrvexWirePage},
    {.page = AppPage::orvexblog,
        .value = "orvexblog",
        .label = "OrvexBlog",
        .sidebarId = "orvexblog",
        .group = SidebarGroup::research,
        .icon = 0xE873,
        .shortcut = PageShortcut {Qt::Key_7, ctrl},
        .links = kBlogLinks,
        .plainLink = true,
        .make = makeOrvexBlogPage},
    {.page = AppPage::search,
        .value = "search",
        .label = "Search",
        .sidebarId = "search",
        .group = SidebarGroup::research,
        .icon = 0xE8B6,
        .shortcut = PageShortcut {Qt::Key_F, ctrl},
        .links = kSearchLinks,
        .plainLink = true,
        .make = makeSearchPage},
    {.page = AppPage::news,
        .value = "news",
        .label = "News",
        .sidebarId = "news",
        .group = SidebarGroup::markets,
        .icon = 0xE8B0,
        .links = kNewsLinks,
        .plainLink = true,
        .make = makeNewsPage},
    {.page = AppPage::movers,
        .value = "movers",
        .label = "Movers",
        .sidebarId = "movers",
        .group = SidebarGroup::markets,
        .icon = 0xE8E5,
        .shortcut = PageShortcut {Qt::Key_2, ctrl},
        .links = kMoversLinks,
        .plainLink = true,
        .make = makeMoversPage},
    {.page = AppPage::indices,
        .value = "indices",
        .label = "Indices",
        .sidebarId = "indices",
        .group = SidebarGroup::markets,
        .icon = 0xE6E1,
        .shortcut = PageShortcut {Qt::Key_3, ctrl},
        .links = kIndicesLinks,
        .plainLink = true,
        .make = makeIndicesPage},
    {.page = AppPage::commodities,
        .value = "commodities",
        .label = "Commodities",
        .sidebarId = "commodities",
        .group = SidebarGroup::markets,
        .icon = 0xE227,
        .shortcut = PageShortcut {Qt::Key_4, ctrl},
        .links = kCommoditiesLinks,
        .plainLink = true,
        .make = makeCommoditiesPage},
    {.page = AppPage::gurus,
        .value = "gurus",
        .label = "Gurus",
        .sidebarId = "gurus",
        .group = SidebarGroup::markets,
        .icon = 0xE7EF,
        .shortcut = PageShortcut {Qt::Key_5, ctrl},
        .links = kGurusLinks,
        .plainLink = true,
        .make = makeGurusPage},
    {.page = AppPage::admin,
        .value = "admin",
        .label = "Admin",
        .sidebarId = "admin",
        .group = SidebarGroup::administration,
        .icon = 0xE8E8,
        .shortcut = PageShortcut {Qt::Key_8, ctrl},
        .gate = PageGate::admin,
        .make = makeAdminPage},
    {.page = AppPage::settings,
        .value = "settings",
        .label = "Settings",
        .sidebarId = "settings",
        .group = SidebarGroup::foot,
        .icon = 0xE8B8,
        .shortcut = PageShortcut {Qt::Key_Comma, ctrl},
        .signedOut = true,
        .make = makeSettingsPage},
    {.page = AppPage::detail,
        .value = "detail",
        .label = "Detail",
        .links = kStockLinks,
        .make = makeInstrumentPage},
}};

} // namespace

// Returns a view, not a copy; index i here is the same row that pageSlot() reports as i.
std::span<const AppPageInfo> appPages()
{
    return kPages;
}

int pageSlot(AppPage page)
{
    // The map is built on the first call and reused afterwards, so later lookups are a single
    // array read instead of a scan. Initialisation of a local static is thread-safe in C++.
    static const std::array<int, kPages.size()> rowOf = [] {
        std::array<int, kPages.size()> bySlot {};
        // The index is the page's enumerator value and the stored number is its row: settings maps
        // to 17 and detail to 18. Every enumerator in the table must therefore be below the row
        // count. Entries start at zero, so a page without a row would resolve to row 0, the
        // dashboard.
        for (size_t row = 0; row < kPages.size(); ++row)
            bySlot[size_t(kPages[row].page)] = int(row);
        return bySlot;
    }();
    return rowOf[size_t(page)];
}

// Goes through the position map, so the page must have a row; there is no result for "not found".
const AppPageInfo &pageInfo(AppPage page)
{
    return kPages[size_t(pageSlot(page))];
}

// The match is exact and case-sensitive. "orvexResearch" finds its page, but "orvexresearch" does
// not, because that spelling is the page's link and not its value.
std::optional<AppPage> pageFromValue(const QString &value)
{
    for (const AppPageInfo &info : kPages) {
        if (value == QLatin1String(info.value))
            return info.page;
    }
    return std::nullopt;
}

// Compares one segment with the links of each row and returns the first match, or null if no row
// lists it. "commodity" passes over the commodities row and ends at detail. A segment listed in
// two rows would always go to the upper one, so links should stay unique across the table.
const AppPageInfo *pageForLink(const QString &segment)
{
    for (const AppPageInfo &info : kPages) {
        for (const char *link : info.links) {
            if (segment == QLatin1String(link))
                return &info;
        }
    }
    return nullptr;
}

} // namespace orvex
