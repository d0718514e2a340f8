#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"
#include "app/panels/widgets/panels_scope.h"

#include <QWidget>

#include <optional>

namespace orvex {

// What a widget shows when this client has no body for it: its kind, why, and, on the Panels
// page, a way to remove it (Undo brings it back, so nothing is asked).
class ORVEX_APP_EXPORT PanelWidgetPlaceholder : public QWidget {
    Q_OBJECT
public:
    PanelWidgetPlaceholder(
        const PanelsScope *scope, PanelTabRef tab, PanelWidget widget, QWidget *parent = nullptr);

private:
    QCoro::Task<> remove();

    std::optional<PanelsScope> _scope;
    PanelTabRef _tab;
    PanelWidget _widget;
};

// The reason line under the kind label.
ORVEX_APP_EXPORT QString panelPlaceholderText(const PanelWidget &widget);

} // namespace orvex
