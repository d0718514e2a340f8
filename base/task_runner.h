#pragma once

#include "base/base_export.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace orvex {

using FailureHandler = std::function<void(std::exception_ptr failure)>;

// Starts a coroutine from a slot, timer or event handler and owns it until it finishes. Every
// exception it throws goes to `onFailure` (never to Qt); a failure handler that throws itself
// is ignored. With a context, the failure handler is skipped once the context is gone.
//
// Pass a task made by a member or free coroutine, not by a capturing lambda that dies first.
ORVEX_BASE_EXPORT void spawn(QCoro::Task<> task, FailureHandler onFailure);
ORVEX_BASE_EXPORT void spawn(QObject *context, QCoro::Task<> task, FailureHandler onFailure);

namespace detail {
template<typename T>
QCoro::Task<> droppingResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

// For a task whose result reaches the user another way (state, signals): the value is dropped.
template<typename T>
void spawn(QObject *context, QCoro::Task<T> task, FailureHandler onFailure)
{
    spawn(context, detail::droppingResult(std::move(task)), std::move(onFailure));
}

// A failure handler for tasks that turn their own failures into state or outcomes.
inline void ignoreFailure(std::exception_ptr)
{
}

// The text of a failure, for handlers that only show a message.
ORVEX_BASE_EXPORT QString failureText(std::exception_ptr failure);

} // namespace orvex
