#include "app/shell/page_table.h"

#include <QString>

#include <array>

namespace orvex {

namespace {

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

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
constexpr Links<2> kStockLinks {"stock", "commodity"};

using enum SidebarGroup;
using G = PageGate;

const std::array<AppPageInfo, 19> kPages {{
    {AppPage::dashboard, "dashboard", "Dashboard", "dashboard", research, 0xE871,
        SidebarBadge::none, PageShortcut {Qt::Key_0, ctrl, "⌘0"}, G::none, kDashboardLinks, true,
        nullptr},
    {AppPage::alerts, "alerts", "Alerts", "alerts", research, 0xE7F4, SidebarBadge::none,
        PageShortcut {Qt::Key_A, ctrlShift, "⌘⇧A"}, G::none, kAlertsLinks, true, nullptr},
    {AppPage::panels, "panels", "Panels", "panels", research, 0xE8F1, SidebarBadge::none,
        PageShortcut {Qt::Key_9, ctrl, "⌘9"}, G::panels, kPanelsLinks, true, nullptr},
    {AppPage::orvexResearch, "orvexResearch", "OrvexResearch", "orvexresearch", research, 0xE8B6,
        SidebarBadge::none, std::nullopt, G::orvexResearch, kResearchLinks, false, nullptr},
    {AppPage::orvexWall, "orvexWall", "OrvexWall", "orvexwall", research, 0xE8F0,
        SidebarBadge::none, std::nullopt, G::orvexWall, {}, false, nullptr},
    {AppPage::checklists, "checklists", "Checklists", "checklists", research, 0xE065,
        SidebarBadge::none, std::nullopt, G::checklists, kChecklistsLinks, false, nullptr},
    {AppPage::strategyLab, "strategyLab", "Strategy Lab", "strategylab", research, 0xE6E1,
        SidebarBadge::none, std::nullopt, G::none, {}, false, nullptr},
    {AppPage::favorites, "favorites", "Favorites", "favorites", research, 0xE838,
        SidebarBadge::none, PageShortcut {Qt::Key_1, ctrl, "⌘1"}, G::none, kFavoritesLinks, true,
        nullptr},
    {AppPage::orvexwire, "orvexwire", "OrvexWire", "orvexwire", research, 0xE0E5,
        SidebarBadge::unreadNews, PageShortcut {Qt::Key_6, ctrl, "⌘6"}, G::none, kWireLinks, false,
        nullptr},
    {AppPage::orvexblog, "orvexblog", "OrvexBlog", "orvexblog", research, 0xE873,
        SidebarBadge::none, PageShortcut {Qt::Key_7, ctrl, "⌘7"}, G::none, kBlogLinks, true,
        nullptr},
    {AppPage::search, "search", "Search", "search", research, 0xE8B6, SidebarBadge::none,
        PageShortcut {Qt::Key_F, ctrl, "⌘F"}, G::none, kSearchLinks, true, nullptr},
    {AppPage::news, "news", "News", "news", markets, 0xE8B0, SidebarBadge::none, std::nullopt,
        G::none, kNewsLinks, true, nullptr},
    {AppPage::movers, "movers", "Movers", "movers", markets, 0xE8E5, SidebarBadge::none,
        PageShortcut {Qt::Key_2, ctrl, "⌘2"}, G::none, kMoversLinks, true, nullptr},
    {AppPage::indices, "indices", "Indices", "indices", markets, 0xE6E1, SidebarBadge::none,
        PageShortcut {Qt::Key_3, ctrl, "⌘3"}, G::none, kIndicesLinks, true, nullptr},
    {AppPage::commodities, "commodities", "Commodities", "commodities", markets, 0xE227,
        SidebarBadge::none, PageShortcut {Qt::Key_4, ctrl, "⌘4"}, G::none, kCommoditiesLinks, true,
        nullptr},
    {AppPage::gurus, "gurus", "Gurus", "gurus", markets, 0xE7EF, SidebarBadge::none,
        PageShortcut {Qt::Key_5, ctrl, "⌘5"}, G::none, kGurusLinks, true, nullptr},
    {AppPage::admin, "admin", "Admin", "admin", administration, 0xE8E8, SidebarBadge::none,
        PageShortcut {Qt::Key_8, ctrl, "⌘8"}, G::admin, {}, false, nullptr},
    {AppPage::settings, "settings", "Settings", "settings", foot, 0xE8B8, SidebarBadge::none,
        PageShortcut {Qt::Key_Comma, ctrl, "⌘,"}, G::none, {}, false, nullptr},
    {AppPage::detail, "detail", "Detail", "", none, 0, SidebarBadge::none, std::nullopt, G::none,
        kStockLinks, false, nullptr},
}};

} // namespace

std::span<const AppPageInfo> appPages()
{
    return kPages;
}

int pageSlot(AppPage page)
{
    static const std::array<int, kPages.size()> rowOf = [] {
        std::array<int, kPages.size()> bySlot {};
        for (size_t row = 0; row < kPages.size(); ++row)
            bySlot[size_t(kPages[row].page)] = int(row);
        return bySlot;
    }();
    return rowOf[size_t(page)];
}

const AppPageInfo &pageInfo(AppPage page)
{
    return kPages[size_t(pageSlot(page))];
}

std::optional<AppPage> pageFromValue(const QString &value)
{
    for (const AppPageInfo &info : kPages) {
        if (value == QLatin1String(info.value))
            return info.page;
    }
    return std::nullopt;
}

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
