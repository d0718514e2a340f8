/*
 * Helpers for talking over method channels: one sends without waiting, and two read an outcome,
 * either rethrowing it as a handler's answer or testing it for true.
 */
#include "host/channel_calls.h"

#include "base/task_runner.h"
#include "engine/platform_exception.h"

namespace orvex::host {

namespace {

// Takes the task by value so it lives in this coroutine's frame. Error and not-implemented results
// are dropped unseen; only exceptions reach the failure handler.
QCoro::Task<> discardAnswer(QCoro::Task<engine::MethodResult> call)
{
    co_await call;
}

} // namespace

void notifyChannel(engine::MethodChannel &channel, const QString &method, QVariant arguments)
{
    spawn(discardAnswer(channel.invoke(method, arguments)), [method](std::exception_ptr failure) {
        qWarning("The host could not send \"%s\": %s", qPrintable(method),
            qPrintable(failureText(failure)));
    });
}

QVariant relayResult(const engine::MethodResult &result)
{
    switch (result.kind) {
    case engine::MethodResult::Kind::Success:
        return result.value;
    case engine::MethodResult::Kind::Error:
        throw engine::PlatformException(result.errorCode, result.errorMessage, result.errorDetails);
    case engine::MethodResult::Kind::NotImplemented:
        break;
    }
    throw engine::MethodNotImplemented();
}

bool isTrue(const engine::MethodResult &result)
{
    // The type check comes first because toBool() also converts other types: an integer 1 yields
    // false here.
    return result.kind == engine::MethodResult::Kind::Success
        && result.value.typeId() == QMetaType::Bool && result.value.toBool();
}

} // namespace orvex::host
