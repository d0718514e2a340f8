#pragma once

#include "app/app_export.h"

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

namespace orvex {

class OrvexApi;

// The shell's 19 pages; the order is each page's slot in the page stack.
enum class AppPage {
    favorites,
    movers,
    indices,
    search,
    commodities,
    gurus,
    orvexwire,
    orvexblog,
    admin,
    detail,
    settings,
    dashboard,
    alerts,
    panels,
    news,
    checklists,
    orvexResearch,
    orvexWall,
    strategyLab,
};

enum class PageGate { none, admin, panels, checklists, orvexResearch, orvexWall };

struct AppPageInfo {
    AppPage page;
    const char *value; // the value name used by deep links and the update-resume record
    const char *label;
    const char *sidebarId; // "" when the page has no sidebar item
    const char *shortcutLabel; // "" when the page has no shortcut
    PageGate gate;
};

// The one table the sidebar, page stack, shortcuts, deep links and the resume record read.
ORVEX_APP_EXPORT const std::array<AppPageInfo, 19> &appPages();
ORVEX_APP_EXPORT const AppPageInfo &pageInfo(AppPage page);
ORVEX_APP_EXPORT std::optional<AppPage> pageFromValue(const QString &value);
inline int pageSlot(AppPage page)
{
    return int(page);
}

// The gates as they stand at one moment; read afresh at each use, never kept.
struct ORVEX_APP_EXPORT PageGates {
    bool admin = false;
    bool panels = false;
    bool checklists = false;
    bool orvexResearch = false;
    bool orvexWall = false;

    // `adminHidden` is the shell's flag for an administrator the backend refused.
    static PageGates of(const OrvexApi &api, bool adminHidden);
    bool allows(PageGate gate) const;
    bool allows(AppPage page) const { return allows(pageInfo(page).gate); }
};

} // namespace orvex

// Pages travel in queued signals and test data rows.
Q_DECLARE_METATYPE(orvex::AppPage)
