#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"

class QWidget;

namespace orvex {

struct PanelsScope;

// The body of a "table", "metric_grid" or "screen_definition" widget; none for other types or
// without the Panels page above.
ORVEX_APP_EXPORT QWidget *buildPanelTableBody(
    const PanelsScope *scope, const PanelTabRef &tab, const PanelWidget &widget);

// A table body takes its table widget's new configuration in place; false for anything else.
ORVEX_APP_EXPORT bool updatePanelTableBody(
    QWidget *body, const PanelTabRef &tab, const PanelWidget &widget);

} // namespace orvex
