#pragma once

#include "app/app_export.h"
#include "app/stock/chart/stock_chart_controller.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QStackedLayout;

namespace orvex {

class FlowLayout;
class KitButton;
class KitChip;
class OverlaysPanel;
class PriceChartArea;
class StyledText;
struct StockCardContext;

// The price-history card: title and range change, range chips, overlays, compare, the hover
// read-out, the painted chart and the legend.
class ORVEX_APP_EXPORT StockChart : public QWidget {
    Q_OBJECT
public:
    // The ranges the user picks are kept in the context's chart range memory.
    StockChart(const StockCardContext &context, const QString &symbol, QString currency,
        QWidget *trailing, std::optional<StockChartRecipe> recipe, QWidget *parent = nullptr);

    StockChartController &controller() const { return *_chart; }
    void setSymbol(const QString &symbol, QString currency);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshHover();
    void refreshChips();
    // The toolbar scrolls sideways where the card is narrower than it.
    void fitToolbar();
    void refreshLegends();
    void openOverlays();
    void openCompare();
    QColor mainColor() const;

    OrvexApi &_api;
    StockChartController *_chart;
    QString _currency;
    StyledText *_headline;
    QWidget *_headlineChip;
    QList<KitChip *> _rangeChips;
    KitButton *_overlays;
    QPointer<OverlaysPanel> _overlaysPanel;
    KitButton *_compare;
    QScrollArea *_toolbarScroll;
    QWidget *_compareLegend;
    FlowLayout *_compareLegendLayout;
    StyledText *_status;
    QStackedLayout *_area;
    QWidget *_progress;
    QPointer<QWidget> _failure;
    QWidget *_empty;
    PriceChartArea *_canvas;
    QWidget *_legend;
    FlowLayout *_legendLayout;
    StyledText *_meta;
};

} // namespace orvex
