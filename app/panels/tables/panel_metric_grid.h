#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"
#include "app/panels/panel_table_data.h"
#include "app/panels/widgets/panels_scope.h"

#include <QWidget>

namespace orvex {

class PanelTableFeed;

// How a grid of companies fills its tiles.
struct ORVEX_APP_EXPORT MetricGridSlots {
    int columns = 1;
    int tiles = 0;
    int emptyTiles = 0;

    static MetricGridSlots of(const PanelWidget &widget);
};

// Symbols, then "|", then metric ids: another order is another query.
ORVEX_APP_EXPORT QString metricGridQueryKey(const PanelWidget &widget);
// "3 companies · 1 empty tile"
ORVEX_APP_EXPORT QString metricGridSummary(qsizetype companies, int emptyTiles);
// One column per metric of the widget: the data's, else one named after the id.
ORVEX_APP_EXPORT QList<PanelTableColumn> metricGridColumns(
    const QStringList &metrics, const std::optional<PanelTableData> &data);
ORVEX_APP_EXPORT int metricGridTileWidth(int available, int columns);

// One tile per company, each listing the widget's metrics; full data every 60 s while shown.
class ORVEX_APP_EXPORT PanelMetricGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kInterval {60 * 1000};

    PanelMetricGrid(
        const PanelsScope &scope, PanelTabRef tab, PanelWidget widget, QWidget *parent = nullptr);
    ~PanelMetricGrid() override;

    void setWidget(PanelWidget widget);
    PanelTableFeed &feed() const { return *_feed; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *tile(int index, const QStringList &symbols, const QList<PanelTableColumn> &columns);

    const PanelsScope &_scope;
    PanelTabRef _tab;
    PanelWidget _widget;
    PanelTableFeed *_feed;
    bool _initialising = true;
    QWidget *_body = nullptr;
    QList<QWidget *> _tiles;
};

} // namespace orvex
