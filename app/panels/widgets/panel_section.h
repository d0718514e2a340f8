#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"
#include "app/panels/widgets/panels_scope.h"

#include <QWidget>

namespace orvex {

// A stock section shown as its stock-page card. The card exists only while Panels shows: hiding
// the page drops it with its polling, and showing it again makes a fresh one.
class ORVEX_APP_EXPORT PanelSection : public QWidget {
    Q_OBJECT
public:
    PanelSection(PanelsScope scope, PanelWidget widget, QWidget *parent = nullptr);

    // The section's card, or an empty box for a section without one.
    QWidget *buildCard(QWidget *holder) const;

private:
    void rebuild();

    PanelsScope _scope;
    PanelWidget _widget;
    QWidget *_content = nullptr;
};

// The stock card id of a card section ("financials" → "financial_history"); empty for others.
ORVEX_APP_EXPORT QString panelSectionCardId(const QString &section);

// The business overview: the company header above its evidence when the evidence's data is an
// object, else the evidence alone.
ORVEX_APP_EXPORT QWidget *buildPanelOverview(
    const PanelsScope &scope, const PanelTabRef &tab, const PanelWidget &widget);

} // namespace orvex
