/*
 * Keeps a trading plan's state current by a loop: arm() sets the timer, the timer calls poll(),
 * the guarded readPlan() updates the state, and arm() runs again afterwards. The loop ends when
 * the plan is no longer generating, when a read finds the run gone or forbidden, or when the page
 * becomes inactive. start() enters the loop from the user's side by requesting a plan. Both
 * coroutines check that the controller still exists after their await, before touching a member.
 */
#include "app/strategylab/page/strategy_lab_plan_controller.h"

#include "app/core/orvex_api.h"
#include "app/strategylab/page/strategy_lab_guarded_read.h"
#include "app/strategylab/page/strategy_lab_sentences.h"
#include "app/strategylab/strategy_lab_api.h"
#include "app/strategylab/strategy_lab_failures.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

StrategyLabPlanController::StrategyLabPlanController(
    OrvexApi &api, QString runId, StrategyLabPlanState initial, bool active, QObject *parent)
    : QObject(parent),
      _api(api),
      _runId(std::move(runId)),
      _state(std::move(initial)),
      _active(active),
      _poller(std::make_shared<StrategyLabPoller>(api.clock()))
{
    // A plan already generating when the page opens is followed without a call to start().
    arm();
}

StrategyLabPlanController::~StrategyLabPlanController()
{
    _poller->cancel();
}

void StrategyLabPlanController::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    if (!active)
        _poller->cancel();
    else if (pollingDue())
        poll();
}

// Safe to call in any state: it either schedules the next read or cancels the one scheduled, so
// callers need not check first.
void StrategyLabPlanController::arm()
{
    if (!_active || !pollingDue()) {
        _poller->cancel();
        return;
    }
    QPointer<StrategyLabPlanController> self(this);
    _poller->arm([self] {
        // The timer callback holds only a weak pointer and checks activity again, since both may
        // have changed since it was set.
        if (self && self->_active)
            self->poll();
    });
}

void StrategyLabPlanController::poll()
{
    QPointer<StrategyLabPlanController> self(this);
    strategyLabGuardedRead(
        this, _poller,
        // Called at once, while this controller lives.
        [self] { return self->readPlan(); }, [self] { self->arm(); });
}

QCoro::Task<> StrategyLabPlanController::readPlan()
{
    QPointer<StrategyLabPlanController> self(this);
    std::exception_ptr failure;
    StrategyLabPlanState answer;
    try {
        QCoro::Task<StrategyLabPlanState> reading
            = StrategyLabApi::getStrategyLabTradingPlan(_api, _runId);
        answer = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // An unchanged answer emits nothing, which spares the panel a rebuild at every poll. If a
        // message is showing, the code goes on even for an equal state, so that a "Lost
        // connection" notice is cleared.
        if (answer == _state && !_message)
            co_return;
        _state = std::move(answer);
        _message.reset();
    } else {
        const std::optional<ApiFailure> apiFailure = strategyLabApiFailure(failure);
        const std::optional<int> status = apiFailure ? apiFailure->status() : std::nullopt;
        if (status == 404) {
            _message = QStringLiteral("This run is no longer available.");
            // Makes pollingDue() false, so the arm() that follows this read cancels the loop.
            // Other failures leave the flag alone and polling continues.
            _stopped = true;
        } else if (status == 403) {
            _message = QStringLiteral("Your session changed. Sign in again to see this trading "
                                      "plan.");
            _stopped = true;
        } else {
            _message = QStringLiteral("Lost connection to the server. Showing the last known "
                                      "status; it will update when the connection returns.");
        }
    }
    Q_EMIT changed();
}

void StrategyLabPlanController::start()
{
    // Ignores further clicks until the first request is answered.
    if (_starting)
        return;
    _starting = true;
    _message.reset();
    // Emitted before the request is sent, so the button is shown disabled straight away.
    Q_EMIT changed();
    spawn(this, startPlan(), ignoreFailure);
}

QCoro::Task<> StrategyLabPlanController::startPlan()
{
    QPointer<StrategyLabPlanController> self(this);
    std::exception_ptr failure;
    StrategyLabPlanState answer;
    try {
        QCoro::Task<StrategyLabPlanState> starting
            = StrategyLabApi::startStrategyLabTradingPlan(_api, _runId);
        answer = co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _starting = false;
    if (failure) {
        _message = strategyLabPlanStartFailureMessage(failure);
    } else {
        // An accepted start lifts an earlier stop; without this arm() would refuse to poll for the
        // new plan.
        _stopped = false;
        _state = std::move(answer);
        // The server answered without starting anything, so the user is told why the button is
        // back.
        if (_state.status == u"not_requested")
            _message = QStringLiteral(
                "A trading plan can be generated once the backtest has succeeded.");
        arm();
    }
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_strategy_lab_plan_controller.cpp"
