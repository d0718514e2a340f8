#pragma once

#include "app/models/stock.h"
#include "app/panels/panel_command_outcome.h"
#include "base/clock.h"

#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;
class PanelsVisibility;
struct PanelAskScope;

// What the Panels page hands the bodies of its widgets: the client their loads go through, the
// clock of their polls, whether the page shows, and where they send the user. Hooks left empty
// do nothing.
struct PanelsScope {
    OrvexApi &api;
    Clock &clock;
    PanelsVisibility &visibility;
    // Runs operations on a tab through the workspace (one undo step).
    std::function<QCoro::Task<PanelCommandOutcome>(QString tabId, boost::json::array operations)>
        runOperations;
    std::function<void(const Stock &stock)> openStock;
    // An in-app link such as "/checklists".
    std::function<void(const QString &link)> openLink;
    // An outside https address, after the usual confirmation.
    std::function<void(const QString &address)> openExternal;
    // The panel Ask widgets' coordinator; none where Ask is not offered.
    PanelAskScope *ask = nullptr;
    // A compare panel of the first 10 symbols; nothing while the workspace is busy.
    std::function<void(QStringList symbols, std::optional<PanelOrigin> origin)> compareSymbols;
    // One widget of the shown panel as a Markdown memo through the save panel.
    std::function<void(const QString &widgetId)> exportWidgetMemo;

    // The same scope with bodies that follow `shown` instead.
    PanelsScope followingVisibility(PanelsVisibility &shown) const
    {
        return {api, clock, shown, runOperations, openStock, openLink, openExternal, ask,
            compareSymbols, exportWidgetMemo};
    }
};

} // namespace orvex
