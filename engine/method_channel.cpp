/*
 * Carries method calls and their answers over one named channel. An incoming message is decoded,
 * run by the handler coroutine, and the value or exception it ends with is encoded as the reply.
 * An outgoing call is encoded, sent and awaited through a small QObject whose signal fires when
 * the reply comes. invoke() returns that answer as it is; invokeMethod() builds on it and turns
 * error answers into exceptions.
 */
#include "engine/method_channel.h"

#include "engine/channel_codec.h"
#include "engine/platform_exception.h"

#include <qcoro/qcorosignal.h>

#include <memory>

namespace orvex::engine {

namespace {

// Turns the messenger's reply callback into something a coroutine can wait for.
class PendingReply : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void arrived(const QByteArray &reply);
};

// Takes its parameters by value, because the coroutine can suspend in the handler and go on after
// the message callback has returned. The shared pointer keeps the handler alive if it is replaced
// meanwhile.
QCoro::Task<> answerCall(
    std::shared_ptr<MethodChannel::Handler> handler, MethodCall call, BinaryMessenger::Reply reply)
{
    MethodResult result;
    try {
        // The specific catches stand before std::exception, their base: the other way round, the
        // code and details of a PlatformException would be lost.
        result = MethodResult::success(co_await (*handler)(std::move(call)));
    } catch (const PlatformException &e) {
        result = MethodResult::error(e.code(), e.message(), e.details());
    } catch (const MethodNotImplemented &) {
        result = MethodResult::notImplemented();
    } catch (const std::exception &e) {
        result = MethodResult::error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    } catch (...) {
        result
            = MethodResult::error(QStringLiteral("error"), QStringLiteral("Unexpected failure."));
    }
    QByteArray bytes;
    try {
        // A returned value the codec refuses shows only here; the caller then gets an answer made
        // from the codec's error.
        bytes = StandardMethodCodec::encodeResult(result);
    } catch (const CodecError &e) {
        bytes = StandardMethodCodec::encodeResult(codecErrorResult(e));
    }
    reply(bytes);
}

} // namespace

MethodChannel::MethodChannel(BinaryMessenger &messenger, Side side, QString name)
    : _messenger(&messenger), _side(side), _name(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    if (_messenger)
        _messenger->setMessageHandler(_side, _name, {});
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!_messenger)
        return;
    // An empty handler unregisters the channel. Wrapped like the others, it would throw
    // std::bad_function_call when a call came.
    if (!handler) {
        _messenger->setMessageHandler(_side, _name, {});
        return;
    }
    auto shared = std::make_shared<Handler>(std::move(handler));
    _messenger->setMessageHandler(
        _side, _name, [shared](const QByteArray &message, BinaryMessenger::Reply reply) {
            std::optional<MethodCall> call = decodeCallOrAnswer(message, reply);
            if (!call)
                return;
            // answerCall catches everything; the task finishes on its own.
            answerCall(shared, std::move(*call), std::move(reply));
        });
}

QCoro::Task<MethodResult> MethodChannel::invoke(const QString &method, const QVariant &arguments)
{
    const QByteArray message = StandardMethodCodec::encodeMethodCall({method, arguments});
    if (!_messenger)
        co_return MethodResult::notImplemented();
    // Owned by both this coroutine and the reply callback, so a late reply still has an object to
    // signal.
    auto pending = std::make_shared<PendingReply>();
    // An engine shut down before it answered answers nothing: the caller is not left waiting.
    QObject::connect(_messenger, &QObject::destroyed, pending.get(),
        [target = pending.get()] { Q_EMIT target->arrived(QByteArray()); });
    _messenger->send(_side, _name, message,
        [pending](const QByteArray &reply) { Q_EMIT pending->arrived(reply); });
    // Resumes on the reply or on the messenger's destruction; the empty bytes of the latter decode
    // to "not implemented".
    const QByteArray reply = co_await qCoro(pending.get(), &PendingReply::arrived);
    co_return StandardMethodCodec::decodeResult(reply);
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString &method, const QVariant &arguments)
{
    MethodResult result = co_await invoke(method, arguments);
    switch (result.kind) {
    case MethodResult::Kind::Success:
        co_return result.value;
    case MethodResult::Kind::Error:
        throw PlatformException(result.errorCode, result.errorMessage, result.errorDetails);
    case MethodResult::Kind::NotImplemented:
        break;
    }
    throw MethodNotImplemented();
}

} // namespace orvex::engine

#include "method_channel.moc"
