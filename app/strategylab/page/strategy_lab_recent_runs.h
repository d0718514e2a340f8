#pragma once

#include "app/strategylab/strategy_lab_run.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

// "Recent runs": one row per run in the order received, the open one tinted; a click opens it.
class StrategyLabRecentRuns : public QWidget {
    Q_OBJECT
public:
    StrategyLabRecentRuns(const QList<StrategyLabRun> &runs, const std::optional<QString> &openId,
        std::function<void(const QString &runId)> onOpen, QWidget *parent = nullptr);
};

} // namespace orvex
