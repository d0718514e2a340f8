/*
 * Picks the widget that draws a panel's body. panelBodyKind decides from the widget and from what
 * the scope offers, and the switch builds the matching body or ends at the placeholder. A later
 * state goes through updatePanelWidgetBody first, which tells the caller whether a rebuild is
 * needed.
 */
#include "app/panels/widgets/panel_widget_body.h"

#include "app/panels/ask/answer_board.h"
#include "app/panels/ask/panel_ask_card.h"
#include "app/panels/tables/panel_table_body.h"
#include "app/panels/thesis/thesis_widget.h"
#include "app/panels/widgets/panel_body_route.h"
#include "app/panels/widgets/panel_company.h"
#include "app/panels/widgets/panel_generic_widget.h"
#include "app/panels/widgets/panel_section.h"
#include "app/panels/widgets/panel_widget_placeholder.h"
#include "app/panels/widgets/panels_scope.h"

namespace orvex {

QWidget *buildPanelWidgetBody(const PanelsScope *scope, const PanelWidgetContext &context)
{
    const PanelWidget &widget = context.widget;
    // Most cases dereference scope, so panelBodyKind must not return them when panels is false,
    // nor the ask kind when ask is false.
    const PanelBodyKind kind
        = panelBodyKind(widget, {.panels = scope != nullptr, .ask = scope && scope->ask});
    switch (kind) {
    case PanelBodyKind::company:
    case PanelBodyKind::stockChart:
        return new PanelCompany(*scope, context.tab, widget, kind == PanelBodyKind::stockChart);
    case PanelBodyKind::overview:
        return buildPanelOverview(*scope, context.tab, widget);
    case PanelBodyKind::section:
        return new PanelSection(*scope, widget);
    case PanelBodyKind::generic:
        return new PanelGenericWidget(*scope, context.tab, widget);
    case PanelBodyKind::table:
        // A null table leaves the switch and gets the placeholder.
        if (QWidget *table = buildPanelTableBody(scope, context.tab, widget))
            return table;
        break;
    case PanelBodyKind::thesis:
        return new ThesisWidget(*scope, context.tab, widget);
    case PanelBodyKind::answerBoard:
        return new AnswerBoard(scope, context);
    case PanelBodyKind::ask:
        // The tab may be null here; the card then gets an empty tab id.
        return new PanelAskCard(*scope->ask, context.tab ? context.tab->id() : QString(),
            widget.id(), widget.question());
    case PanelBodyKind::placeholder:
        break;
    }
    return new PanelWidgetPlaceholder(scope, context.tab, widget);
}

bool updatePanelWidgetBody(QWidget *body, const PanelWidgetContext &context)
{
    // The table code alone decides, so a body it does not accept is built anew.
    return updatePanelTableBody(body, context.tab, context.widget);
}

} // namespace orvex
