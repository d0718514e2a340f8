#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace orvex {

// A finished task's value or its failure, for reads that run side by side and are all
// awaited to the end before any failure is looked at.
template<typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

template<typename T>
QCoro::Task<TaskOutcome<T>> settle(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace orvex
