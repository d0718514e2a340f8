#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_report.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace orvex {

// The stored report of a succeeded backtest: what was tested, headline metrics, the equity
// curve, the periods, benchmarks and activity, disclosures, caveats, the trading-plan panel and
// the actions under them. Shown as the server wrote it; only the chart computes anything.
class ORVEX_APP_EXPORT StrategyLabReportView : public QWidget {
    Q_OBJECT
public:
    StrategyLabReportView(const StrategyLabReport &report, bool downloading,
        std::function<void()> onDownload, std::function<void()> onTryVariation, QWidget *planPanel,
        QWidget *parent = nullptr);
};

} // namespace orvex
