#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"

class QWidget;

namespace orvex {

struct PanelsScope;

// What a body is given.
struct PanelWidgetContext {
    PanelTabRef tab;
    PanelWidget widget;
    // The body sits in a box of fixed height and must fill it.
    bool fill = false;
    // 0 on the canvas; a body that embeds other bodies passes its own.
    int depth = 0;
};

// The body of a widget by its type; never null: a placeholder covers every type without one.
// Without a scope (the Panels page is not above) only scope-free bodies are drawn.
ORVEX_APP_EXPORT QWidget *buildPanelWidgetBody(
    const PanelsScope *scope, const PanelWidgetContext &context);

// Hands a built body its widget's new state when it can take it in place, keeping what the
// user did in it (selection, scroll); false when the body must be built anew.
ORVEX_APP_EXPORT bool updatePanelWidgetBody(QWidget *body, const PanelWidgetContext &context);

} // namespace orvex
