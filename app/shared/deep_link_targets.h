#pragma once

#include "app/shared/app_page.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace orvex {

// What an in-app address opens; the shell parses it and the page it opens receives it.
struct ExternalTarget { };
struct PageTarget {
    AppPage page;
};
struct ChecklistsTarget {
    std::optional<QString> symbol; // upper-case
    std::optional<QString> runId; // lower-case
};
struct OrvexResearchTarget {
    bool startNew = false;
    std::optional<QString> symbol;
    std::optional<QString> runId;
    std::optional<QString> view;
    std::optional<QString> evidenceId;
    std::optional<QString> pointer;
    std::optional<std::pair<QString, QString>> compareRuns;
};
struct StockTarget {
    QString symbol;
    std::optional<QString> section;
    std::optional<int> year;
    std::optional<int> quarter;
    bool analysis = false;
};
struct CommodityTarget {
    QString symbol;
};
struct OrvexWireTarget {
    qint64 id = 0;
};

using DeepLinkTarget = std::variant<ExternalTarget, PageTarget, ChecklistsTarget,
    OrvexResearchTarget, StockTarget, CommodityTarget, OrvexWireTarget>;

// Asks the stock page to scroll to a section; `serial` tells two requests for one section apart.
struct StockFocusRequest {
    int serial = 0;
    QString section;
    std::optional<int> year;
    std::optional<int> quarter;
    bool analysis = false;
};

} // namespace orvex
