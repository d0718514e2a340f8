/*
 * Picks the body that draws a panel widget by testing its predicates from top to bottom and
 * returning at the first match. The order matters: answer boards and tables are decided before the
 * Panels scope is required, while the rows after that check need it.
 */
#include "app/panels/widgets/panel_body_route.h"

#include "app/panels/widgets/panel_widget_naming.h"

namespace orvex {

PanelBodyKind panelBodyKind(const PanelWidget &widget, PanelBodyScopes scopes)
{
    const QString &type = widget.type();
    if (widget.isKillCriteria() || widget.isRiskMatrix())
        return scopes.panels ? PanelBodyKind::thesis : PanelBodyKind::placeholder;
    if (widget.isAnswerBoard())
        return PanelBodyKind::answerBoard;
    if (widget.isAsk())
        return scopes.ask ? PanelBodyKind::ask : PanelBodyKind::placeholder;
    if (widget.isTable() || widget.isMetricGrid() || widget.isScreenDefinition())
        return PanelBodyKind::table;
    if (!scopes.panels)
        return PanelBodyKind::placeholder;
    // A missing symbol counts as empty. Such a widget skips the three symbol rows but can still
    // match by type below, so an "overview" type needs no symbol.
    const bool hasSymbol = !widget.symbol().value_or(QString()).isEmpty();
    if (hasSymbol && widget.isCompany())
        return PanelBodyKind::company;
    if (hasSymbol && widget.isStockChart())
        return PanelBodyKind::stockChart;
    if (hasSymbol && widget.isStockSection()) {
        const QString section = widget.section().value_or(QString());
        if (section == u"overview")
            return PanelBodyKind::overview;
        return isPanelCardSection(section) ? PanelBodyKind::section : PanelBodyKind::generic;
    }
    if (isPanelAnalysisKind(type))
        return PanelBodyKind::generic;
    if (type == u"overview")
        return PanelBodyKind::overview;
    return PanelBodyKind::placeholder;
}

} // namespace orvex
