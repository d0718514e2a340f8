#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

namespace orvex {

// A result that any number of coroutines may await, before or after it is set: one pending
// load shared by its callers. Each waiter receives its own copy of the value, or the failure.
template<typename T = void>
class SharedResult {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiters;
        bool done() const { return value.has_value() || failure; }

        void finish()
        {
            auto waiting = std::exchange(waiters, {});
            for (auto handle : waiting)
                handle.resume();
        }
    };

public:
    SharedResult() : _state(std::make_shared<State>()) { }

    bool isDone() const { return _state->done(); }

    template<typename U = T>
    requires(!std::is_void_v<U>) void setValue(U value)
    {
        if (isDone())
            return;
        _state->value.emplace(std::move(value));
        _state->finish();
    }

    void setDone() requires std::is_void_v<T>
    {
        if (isDone())
            return;
        _state->value.emplace();
        _state->finish();
    }

    void setFailure(std::exception_ptr failure)
    {
        if (isDone())
            return;
        _state->failure = std::move(failure);
        _state->finish();
    }

    auto operator co_await() const
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done(); }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume() const
            {
                if (state->failure)
                    std::rethrow_exception(state->failure);
                if constexpr (!std::is_void_v<T>)
                    return *state->value; // a copy for each waiter
            }
        };
        return Awaiter {_state};
    }

    // Runs `task` to completion and publishes its outcome to every waiter.
    static SharedResult fromTask(QCoro::Task<T> task)
    {
        SharedResult result;
        drive(std::move(task), result);
        return result;
    }

private:
    static QCoro::Task<> drive(QCoro::Task<T> task, SharedResult result)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result.setDone();
            } else {
                result.setValue(co_await task);
            }
        } catch (...) {
            result.setFailure(std::current_exception());
        }
    }

    std::shared_ptr<State> _state;
};

} // namespace orvex
