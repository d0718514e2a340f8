#pragma once

#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace orvex::test {

// Runs the event loop until `task` finishes and returns its value or rethrows its failure.
// (QCoro::waitFor never returns when the task throws.) Gives up after `timeoutMs`.
template<typename T>
T await(QCoro::Task<T> task, int timeoutMs = 10000)
{
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Stored> value;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    auto run = [](QCoro::Task<T> task, std::optional<Stored> &value, std::exception_ptr &failure,
                   bool &done, QEventLoop &loop) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                value.emplace();
            } else {
                value.emplace(co_await task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto runner = run(std::move(task), value, failure, done, loop);
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!done)
        throw std::runtime_error("the awaited task did not finish in time");
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

// A task that finishes when `awaitable` settles (a shared result), for await().
template<typename Awaitable>
QCoro::Task<> settled(Awaitable awaitable)
{
    co_await awaitable;
}

} // namespace orvex::test
