#pragma once

#include "app/app_export.h"

#include <QMetaType>
#include <QString>

namespace orvex {

class OrvexApi;

// The shell's 19 pages, as links, the history and the pages name them.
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
};

} // namespace orvex

// Pages travel in queued signals and test data rows.
Q_DECLARE_METATYPE(orvex::AppPage)
