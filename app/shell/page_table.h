#pragma once

#include "app/app_export.h"
#include "app/shared/app_page.h"

#include <Qt>

#include <optional>
#include <span>

class QString;

namespace orvex {

class PageHost;
struct PageContext;

using PageFactory = PageHost *(*)(const PageContext &context);

enum class SidebarGroup { none, research, markets, administration, foot };
enum class SidebarBadge { none, unreadNews };

struct PageShortcut {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

struct AppPageInfo {
    AppPage page;
    const char *value; // the name deep links and the update-resume record use
    const char *label;
    const char *sidebarId = ""; // none when the page has no sidebar item
    SidebarGroup group = SidebarGroup::none;
    char32_t icon = 0;
    SidebarBadge badge = SidebarBadge::none;
    std::optional<PageShortcut> shortcut;
    PageGate gate = PageGate::none;
    // First segments of the in-app addresses that open the page; a plain one opens it as it is.
    std::span<const char *const> links;
    bool plainLink = false;
    // Shown to a signed-out account too, instead of the sign-in view.
    bool signedOut = false;
    // Its workspace can fill the right rail and owns the prompt the shell's key focuses.
    bool railWorkspace = false;
    // Makes the page for a signed-in account; none gives the "not in this version" page.
    PageFactory make = nullptr;
};

// The one table of pages, in the order of the sidebar; the row is the page's slot in the stack.
ORVEX_APP_EXPORT std::span<const AppPageInfo> appPages();
ORVEX_APP_EXPORT const AppPageInfo &pageInfo(AppPage page);
ORVEX_APP_EXPORT int pageSlot(AppPage page);
ORVEX_APP_EXPORT std::optional<AppPage> pageFromValue(const QString &value);
// The page whose links start with `segment`.
ORVEX_APP_EXPORT const AppPageInfo *pageForLink(const QString &segment);
inline bool allows(const PageGates &gates, AppPage page)
{
    return gates.allows(pageInfo(page).gate);
}

} // namespace orvex
