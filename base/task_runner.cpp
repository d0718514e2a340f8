/*
 * Runs coroutines that nobody awaits: both overloads of spawn pass the task to one wrapper, which
 * awaits it and gives a failure to the handler.
 */
#include "base/task_runner.h"

#include <QString>

namespace orvex {

namespace {

QCoro::Task<> own(
    QCoro::Task<> task, QPointer<QObject> context, bool hasContext, FailureHandler onFailure)
{
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // An empty QPointer alone can't tell a destroyed context from none given, hence hasContext. It
    // is tested after the task ends, so a context lost meanwhile counts.
    if (!failure || !onFailure || (hasContext && !context))
        co_return;
    try {
        onFailure(failure);
    } catch (...) {
    }
}

} // namespace

void spawn(QCoro::Task<> task, FailureHandler onFailure)
{
    // The returned task is dropped at once; QCoro frees its frame when it completes.
    own(std::move(task), nullptr, false, std::move(onFailure));
}

void spawn(QObject *context, QCoro::Task<> task, FailureHandler onFailure)
{
    own(std::move(task), context, true, std::move(onFailure));
}

QString failureText(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unexpected failure.");
}

} // namespace orvex
