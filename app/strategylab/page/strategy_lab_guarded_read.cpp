/*
 * Passes a read coroutine through the poller's guard, then calls the follow-up only if the guard
 * reports that it ran and the owner still exists. The coroutine holds its own reference to the
 * poller across the await.
 */
#include "app/strategylab/page/strategy_lab_guarded_read.h"

#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

QCoro::Task<> guardedRead(QPointer<QObject> owner, std::shared_ptr<StrategyLabPoller> poller,
    std::function<QCoro::Task<>()> read, std::function<void()> after)
{
    QCoro::Task<bool> guarded = poller->guard(std::move(read));
    const bool ran = co_await std::move(guarded);
    if (ran && owner)
        after();
}

} // namespace

void strategyLabGuardedRead(QObject *owner, std::shared_ptr<StrategyLabPoller> poller,
    std::function<QCoro::Task<>()> read, std::function<void()> after)
{
    spawn(owner, guardedRead(owner, std::move(poller), std::move(read), std::move(after)),
        ignoreFailure);
}

} // namespace orvex
