#pragma once

#include "app/app_export.h"
#include "app/panels/panel_widget.h"

namespace orvex {

// Which body draws a widget. Bodies of kinds this version does not draw yet (thesis, tables) are
// routed all the same and shown as placeholders by the builder.
enum class PanelBodyKind {
    placeholder,
    thesis,
    answerBoard,
    ask,
    table,
    company,
    stockChart,
    overview,
    section,
    generic,
};

struct PanelBodyScopes {
    // The Panels page lies above the body.
    bool panels = false;
    // A panel Ask lies above the body.
    bool ask = false;
};

// The first matching row wins; rows that need a scope give the placeholder without it.
ORVEX_APP_EXPORT PanelBodyKind panelBodyKind(const PanelWidget &widget, PanelBodyScopes scopes);

} // namespace orvex
