/*
 * Takes a compiled run from review to its confirm or cancel answer. act() admits one action at a
 * time and spawns perform(), which sends the request and then either hands the answer to a
 * callback or records the failure. Changes to the review's own state are announced through
 * changed(), and views read them back through the getters.
 */
#include "app/strategylab/page/strategy_lab_confirmation.h"

#include "app/strategylab/strategy_lab_api.h"
#include "app/strategylab/strategy_lab_failures.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

StrategyLabConfirmation::StrategyLabConfirmation(OrvexApi &api, const StrategyLabCompiled &compiled,
    RunHandler onConfirmed, RunHandler onCancelled, QObject *parent)
    : QObject(parent),
      _api(api),
      _run(compiled.run),
      _echo(compiled.deterministicEcho),
      _sections(strategyLabSpecSections(compiled.spec)),
      _onConfirmed(std::move(onConfirmed)),
      _onCancelled(std::move(onCancelled))
{
}

void StrategyLabConfirmation::act(Action action)
{
    // A second click is ignored until the first is answered, and so is any click once the run
    // stops awaiting confirmation or is gone.
    if (_pending || !actionable())
        return;
    _pending = action;
    _error.reset();
    Q_EMIT changed();
    spawn(this, perform(action), ignoreFailure);
}

QCoro::Task<> StrategyLabConfirmation::perform(Action action)
{
    QPointer<StrategyLabConfirmation> self(this);
    std::exception_ptr failure;
    std::optional<StrategyLabRun> answer;
    try {
        QCoro::Task<StrategyLabRun> sending = action == Action::confirm
            ? StrategyLabApi::confirmStrategyLabRun(_api, _run.id)
            : StrategyLabApi::cancelStrategyLabRun(_api, _run.id);
        answer = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have been destroyed during the await, so no member is touched before this
    // check.
    if (!self)
        co_return;
    if (answer) {
        // Both hand-over branches leave _pending set, so later act() calls do nothing.
        if (action == Action::cancel) {
            _onCancelled(*answer);
        } else if (answer->confirmed()) {
            _onConfirmed(*answer);
        } else {
            _run = std::move(*answer);
            _pending.reset();
            Q_EMIT changed();
        }
        co_return;
    }
    _error = strategyLabRunActionFailureMessage(
        failure, action == Action::confirm ? QStringLiteral("Confirm") : QStringLiteral("Cancel"));
    const std::optional<ApiFailure> apiFailure = strategyLabApiFailure(failure);
    const std::optional<int> status = apiFailure ? apiFailure->status() : std::nullopt;
    if (status == 404)
        _gone = true;
    _pending.reset();
    Q_EMIT changed();
    // A 422, or a 409 other than an active-run conflict, fetches the run again; reread() leaves
    // _error alone, so the message stays up beside the fresh run.
    if (status == 422 || (status == 409 && !isStrategyLabActiveRunConflict(failure)))
        spawn(this, reread(), ignoreFailure);
}

QCoro::Task<> StrategyLabConfirmation::reread()
{
    QPointer<StrategyLabConfirmation> self(this);
    QCoro::Task<StrategyLabRun> reading = StrategyLabApi::getStrategyLabRun(_api, _run.id);
    StrategyLabRun run = co_await std::move(reading);
    if (!self)
        co_return;
    _run = std::move(run);
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_strategy_lab_confirmation.cpp"
