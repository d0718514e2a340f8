/*
 * Hands an opening to spawn as a coroutine without a result, dropping its bool and any exception
 * passed back.
 */
#include "app/shared/page_navigator.h"

#include "base/task_runner.h"

namespace orvex {

namespace {

QCoro::Task<> awaited(QCoro::Task<bool> opening)
{
    co_await std::move(opening);
}

} // namespace

void detachOpening(QCoro::Task<bool> opening)
{
    spawn(awaited(std::move(opening)), [](std::exception_ptr) {});
}

} // namespace orvex

#include "moc_shell_commands.cpp"
