#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/commodity_widgets.h"
#include "app/markets/commodities/contract/commodity_detail_controller.h"

#include "base/clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvex {

// The contract page's card stack: the chart, then the 52-week range beside the complex, the
// positioning and seasonality cards, then related contracts beside the facts; two cards share
// a row from a content width of 980 px, anything else stacks.
class ORVEX_APP_EXPORT CommodityDetailCards : public CommodityCardStack {
    Q_OBJECT
public:
    using MakeChart = std::function<QWidget *(const QString &symbol, const QString &currency,
        const ChartOverlayPrefs &overlays, QWidget *trailing)>;
    CommodityDetailCards(CommodityDetailController &controller, Clock &clock, MakeChart makeChart,
        std::function<void(const Stock &)> openStock, QWidget *parent = nullptr);

    void refresh();
    // The cards on one row: two when the grid is wide and the row has two.
    bool sideBySide(const QWidget *first, const QWidget *second) const;

protected:
    int arrange(int width, bool place) const override;

private:
    QList<QList<QWidget *>> rows() const;
    void replace(QPointer<QWidget> &slot, QWidget *card);

    CommodityDetailController &_controller;
    Clock &_clock;
    MakeChart _makeChart;
    std::function<void(const Stock &)> _openStock;
    QPointer<QWidget> _chart;
    QString _chartOverlays;
    QPointer<QWidget> _range;
    QPointer<QWidget> _complex;
    QPointer<QWidget> _cot;
    QPointer<QWidget> _seasonality;
    QPointer<QWidget> _related;
    QPointer<QWidget> _facts;
    std::optional<std::pair<std::optional<CotStatus>, bool>> _shownCot;
    std::optional<std::pair<std::optional<SeasonalityStatus>, bool>> _shownSeasonality;
};

} // namespace orvex
