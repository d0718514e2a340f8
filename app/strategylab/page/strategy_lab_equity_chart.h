#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_report.h"

#include <QWidget>

#include <memory>

namespace orvex {

// The equity curve against its benchmarks: legend, plot with the holdout boundary, and the first
// date, value range and last date under it. An invalid or empty curve says so instead.
class ORVEX_APP_EXPORT StrategyLabEquityCurveChart : public QWidget {
    Q_OBJECT
public:
    explicit StrategyLabEquityCurveChart(
        std::shared_ptr<const StrategyLabEquityCurve> curve, QWidget *parent = nullptr);
};

// The plot alone, 240 high and as wide as it is given.
class ORVEX_APP_EXPORT StrategyLabEquityPlot : public QWidget {
    Q_OBJECT
public:
    explicit StrategyLabEquityPlot(
        std::shared_ptr<const StrategyLabEquityCurve> curve, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const StrategyLabEquityCurve> _curve;
};

} // namespace orvex
