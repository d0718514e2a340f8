#pragma once

#include "app/strategylab/strategy_lab_poller.h"

#include <QObject>

#include <functional>
#include <memory>

namespace orvex {

// Runs `read` through the poller's single-flight guard and calls `after` once a read that ran
// has finished, while `owner` still lives. The poller is shared so that a read still in flight
// when its owner goes does not outlive it.
void strategyLabGuardedRead(QObject *owner, std::shared_ptr<StrategyLabPoller> poller,
    std::function<QCoro::Task<>()> read, std::function<void()> after);

} // namespace orvex
