#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_plan.h"
#include "app/strategylab/strategy_lab_poller.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// A run's trading plan as the panel shows it: asked for only when the user wants one, then read
// every three seconds while the server generates it and the page is on screen.
class ORVEX_APP_EXPORT StrategyLabPlanController : public QObject {
    Q_OBJECT
public:
    StrategyLabPlanController(OrvexApi &api, QString runId, StrategyLabPlanState initial,
        bool active, QObject *parent = nullptr);
    ~StrategyLabPlanController() override;

    const StrategyLabPlanState &state() const { return _state; }
    bool starting() const { return _starting; }
    bool stopped() const { return _stopped; }
    const std::optional<QString> &message() const { return _message; }
    const StrategyLabPoller &poller() const { return *_poller; }
    bool pollingDue() const { return !_stopped && _state.generating(); }

    void setActive(bool active);
    // Generate, or try again after a retryable failure.
    void start();

Q_SIGNALS:
    void changed();

private:
    void arm();
    void poll();
    QCoro::Task<> readPlan();
    QCoro::Task<> startPlan();

    OrvexApi &_api;
    QString _runId;
    StrategyLabPlanState _state;
    bool _active;
    bool _starting = false;
    bool _stopped = false;
    std::optional<QString> _message;
    std::shared_ptr<StrategyLabPoller> _poller;
};

} // namespace orvex
