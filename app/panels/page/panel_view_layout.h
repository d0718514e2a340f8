#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"

#include <QList>
#include <QSet>
#include <QString>
#include <boost/json.hpp>

#include <map>
#include <optional>

namespace orvex {

enum class PanelWidgetAction {
    moveUp,
    moveDown,
    moveLeft,
    moveRight,
    fullWidth,
    splitEvenly,
    addAnalysis,
    remove,
};

struct PanelWidgetActionInfo {
    const char *name;
    const char *label;
    char32_t icon;
};

ORVEX_APP_EXPORT const PanelWidgetActionInfo &panelWidgetActionInfo(PanelWidgetAction action);

// The layout changes a widget's menu may send, each as the operation it sends.
class ORVEX_APP_EXPORT PanelMoveOptions {
public:
    PanelMoveOptions() = default;
    explicit PanelMoveOptions(std::map<PanelWidgetAction, boost::json::object> operations)
        : _operations(std::move(operations))
    {
    }

    bool allows(PanelWidgetAction action) const { return _operations.contains(action); }
    std::optional<boost::json::object> operationFor(PanelWidgetAction action) const;
    bool operator==(const PanelMoveOptions &) const = default;

private:
    std::map<PanelWidgetAction, boost::json::object> _operations;
};

// The document's rows holding only its top-level widgets; rows left empty are dropped.
ORVEX_APP_EXPORT QList<LayoutRow> panelViewRows(const PanelDocument &document);
// Answer boards always take a row of their own.
ORVEX_APP_EXPORT QSet<QString> panelFullRowIds(const PanelDocument &document);

ORVEX_APP_EXPORT PanelMoveOptions panelMoveOptions(const QList<LayoutRow> &rows,
    const QString &widgetId, const QString &tabId, const QSet<QString> &fullRowIds);

// The row's fixed height, clamped to 160..2400; none for its natural height.
ORVEX_APP_EXPORT std::optional<int> panelRowHeight(const LayoutRow &row);
// Whether any item would be narrower than 240 px side by side at `width`.
ORVEX_APP_EXPORT bool panelRowStacks(const LayoutRow &row, int width);
// The stretch of an item beside its row neighbours.
ORVEX_APP_EXPORT int panelItemFlex(const LayoutItem &item);

} // namespace orvex
