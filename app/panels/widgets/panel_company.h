#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"
#include "app/panels/widgets/panels_scope.h"

#include <QPointer>
#include <QWidget>
#include <boost/json.hpp>

class QVBoxLayout;

namespace orvex {

class PanelEvidenceFeed;
class StockChart;
class StockHeaderBar;

// One company of a panel: its header with price, the day's sparkline, the next earnings, recent
// news and a way to its page; or, for a chart widget, its price chart as the widget saved it.
// Quotes reload every 15 s and the rest every five minutes while Panels shows.
class ORVEX_APP_EXPORT PanelCompany : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kQuoteInterval {15'000};
    static constexpr Millis kDetailsInterval {300'000};

    PanelCompany(PanelsScope scope, PanelTabRef tab, PanelWidget widget, bool isStockChart,
        QWidget *parent = nullptr);

    PanelEvidenceFeed &quotes() const { return *_quotes; }
    // None for a chart.
    PanelEvidenceFeed *details() const { return _details; }

private:
    PanelEvidenceFeed *makeFeed(QStringList fields, Millis interval);
    void redraw();
    // Details, then quotes over them.
    boost::json::object company() const;
    std::optional<QString> error() const;
    QWidget *buildChart(const boost::json::object &quote);
    QWidget *buildCompany(const boost::json::object &company);
    void refreshBoth();

    PanelsScope _scope;
    PanelTabRef _tab;
    PanelWidget _widget;
    bool _isStockChart;
    PanelEvidenceFeed *_quotes;
    PanelEvidenceFeed *_details = nullptr;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
    // Kept across quote refreshes so that the chart does not load again.
    QPointer<StockChart> _chart;
    QString _chartCurrency;
};

} // namespace orvex
