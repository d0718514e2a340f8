#pragma once

#include "app/app_export.h"
#include "app/panels/panel_widget.h"

#include <QString>

namespace orvex {

// The label of a stock section ("quality" → "OrvexQuality"); empty for a section it does not know.
ORVEX_APP_EXPORT QString panelSectionLabel(const QString &section);
// Whether the section is shown as a landed stock-page card.
ORVEX_APP_EXPORT bool isPanelCardSection(const QString &section);
// Whether the type is one of the analysis kinds the generic evidence widget draws.
ORVEX_APP_EXPORT bool isPanelAnalysisKind(const QString &type);

// The widget's name on its frame and in mentions.
ORVEX_APP_EXPORT QString panelWidgetTitle(const PanelWidget &widget);
// "metric_grid" → "Metric grid"; "Widget" for an empty type.
ORVEX_APP_EXPORT QString panelWidgetKindLabel(const QString &type);
// The companies the widget names, the first six and how many more; empty when it names none.
ORVEX_APP_EXPORT QString panelWidgetSummary(const PanelWidget &widget);

} // namespace orvex
