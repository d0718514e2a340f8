#pragma once

#include "sample_backend/panels_workspace.h"

#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

// A new tab's object with an empty document.
boost::json::object newPanelTab(PanelsWorkspace &workspace, const QString &title);
// Adds `widget` (given a fresh id) to the document in a row of its own; returns the id.
QString placeWidget(PanelsWorkspace &workspace, boost::json::object &tab,
    boost::json::object widget, const QString &label);
// Puts the widgets with these ids side by side in one row, evenly.
void shareRow(boost::json::object &tab, const QStringList &widgetIds);

// What applying a command's operations did. On a failure nothing of it is kept.
struct AppliedOperations {
    bool applied = false;
    // HTTP status of a failure: 404 for a target that does not exist, 200 for an operation the
    // server does not know ("unsupported").
    int failureStatus = 200;
    QString message;
    std::optional<QString> focusWidgetId;
    boost::json::array createdAskIds;
    bool showAlerts = false;
};

// Applies `operations` in order to `workspace`, starting on `tabId` (none: the active tab); a
// "create_tab" moves the later operations to the new tab.
AppliedOperations applyPanelOperations(
    PanelsWorkspace &workspace, std::optional<QString> tabId, const boost::json::array &operations);

} // namespace orvex::sample
