/*
 * Picks the widget body that matches the widget's type, and lets an existing table take a new tab
 * and configuration without being rebuilt.
 */
#include "app/panels/tables/panel_table_body.h"

#include "app/panels/tables/panel_metric_grid.h"
#include "app/panels/tables/panel_screen_funnel.h"
#include "app/panels/tables/panel_table.h"

namespace orvex {

QWidget *buildPanelTableBody(
    const PanelsScope *scope, const PanelTabRef &tab, const PanelWidget &widget)
{
    if (!scope)
        return nullptr;
    if (widget.isTable()) {
        auto *table = new PanelTable(*scope, tab, widget, {});
        // The saver needs the table as its parent, so it can be set only once the table exists.
        // The captured raw pointer cannot outlive the table, which holds this function itself.
        table->setCsvSaver([table](QString fileName, QString text) {
            return savePanelTableCsv(table, std::move(fileName), std::move(text));
        });
        return table;
    }
    if (widget.isMetricGrid())
        return new PanelMetricGrid(*scope, tab, widget);
    if (widget.isScreenDefinition())
        return new PanelScreenDefinition(*scope, tab, widget);
    return nullptr;
}

bool updatePanelTableBody(QWidget *body, const PanelTabRef &tab, const PanelWidget &widget)
{
    auto *table = qobject_cast<PanelTable *>(body);
    if (!table || !widget.isTable())
        return false;
    table->setTab(tab);
    table->setWidget(widget);
    return true;
}

} // namespace orvex
