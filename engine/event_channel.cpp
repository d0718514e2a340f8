/*
 * Streams events from one side of a messenger to the other under one channel name. listen()
 * installs a message handler and sends a "listen" call; the stream side then marks its shared
 * state active and passes an EventSink to onListen, whose events travel back as result envelopes.
 * An empty message ends the stream from the sending side, a "cancel" call from the listening side.
 */
#include "engine/event_channel.h"

#include "engine/channel_codec.h"
#include "engine/platform_exception.h"

namespace orvex::engine {

namespace detail {
// Shared by the channel, its message handler and the copies of an EventSink, so a sink kept after
// the channel is gone still has a flag to read, and finds it false.
struct EventSinkState {
    QPointer<BinaryMessenger> messenger;
    BinaryMessenger::Side side;
    QString name;
    bool active = false;

    void send(const QByteArray &message)
    {
        if (active && messenger)
            messenger->send(side, name, message);
    }
};
} // namespace detail

namespace {
const QString kListen = QStringLiteral("listen");
const QString kCancel = QStringLiteral("cancel");
} // namespace

EventSink::EventSink(std::shared_ptr<detail::EventSinkState> state) : _state(std::move(state))
{
}

void EventSink::success(const QVariant &event) const
{
    if (isActive())
        _state->send(StandardMethodCodec::encodeResult(MethodResult::success(event)));
}

void EventSink::error(const QString &code, const QString &message, const QVariant &details) const
{
    if (isActive())
        _state->send(
            StandardMethodCodec::encodeResult(MethodResult::error(code, message, details)));
}

void EventSink::endOfStream() const
{
    if (!isActive())
        return;
    // The end message goes out before the flag drops, because send() checks `active`. Empty bytes
    // cannot be mistaken for an event: an encoded event has at least an envelope byte.
    _state->send(QByteArray());
    _state->active = false;
}

bool EventSink::isActive() const
{
    return _state && _state->active;
}

EventSubscription::EventSubscription(
    BinaryMessenger &messenger, BinaryMessenger::Side side, QString name, QObject *parent)
    : QObject(parent), _messenger(&messenger), _side(side), _name(std::move(name))
{
}

EventSubscription::~EventSubscription()
{
    cancel();
}

void EventSubscription::cancel()
{
    // The flag is already false after done(), an earlier cancel or a replacement by a newer
    // listener. The destructor then neither removes the newer listener's handler nor sends a
    // second cancel.
    if (!_active)
        return;
    _active = false;
    if (!_messenger)
        return;
    _messenger->setMessageHandler(_side, _name, {});
    _messenger->send(_side, _name, StandardMethodCodec::encodeMethodCall({kCancel, QVariant()}));
}

void EventSubscription::receive(const QByteArray &message)
{
    if (!_active)
        return;
    if (message.isEmpty()) {
        // Cleared before done() is emitted, so a slot that cancels or deletes the subscription
        // sends no cancel to a stream that has ended.
        _active = false;
        if (_messenger)
            _messenger->setMessageHandler(_side, _name, {});
        Q_EMIT done();
        return;
    }
    MethodResult result;
    try {
        result = StandardMethodCodec::decodeResult(message);
    } catch (const CodecError &e) {
        result = codecErrorResult(e);
    }
    if (result.kind == MethodResult::Kind::Success)
        Q_EMIT eventArrived(result.value);
    else
        Q_EMIT error(result.errorCode, result.errorMessage, result.errorDetails);
}

EventChannel::EventChannel(BinaryMessenger &messenger, Side side, QString name)
    : _messenger(&messenger), _side(side), _name(std::move(name))
{
}

EventChannel::~EventChannel()
{
    if (_sink)
        _sink->active = false;
    if (_messenger)
        _messenger->setMessageHandler(_side, _name, {});
}

void EventChannel::setStreamHandler(StreamHandler handler)
{
    if (!_messenger)
        return;
    // Sinks of the earlier handler go quiet. The new handler gets a state of its own, so an old
    // sink cannot send into the new stream.
    if (_sink)
        _sink->active = false;
    _sink = std::make_shared<detail::EventSinkState>(
        detail::EventSinkState {_messenger, _side, _name, false});
    auto sink = _sink;
    auto shared = std::make_shared<StreamHandler>(std::move(handler));
    _messenger->setMessageHandler(
        _side, _name, [sink, shared](const QByteArray &message, BinaryMessenger::Reply reply) {
            const std::optional<MethodCall> call = decodeCallOrAnswer(message, reply);
            if (!call)
                return;
            if (call->method == kListen) {
                // A second listen while active first ends the earlier one, with a null argument.
                // The flag is set before onListen runs, so events sent from inside it go out,
                // ahead of the reply.
                if (sink->active && shared->onCancel)
                    shared->onCancel(QVariant());
                sink->active = true;
                if (shared->onListen)
                    shared->onListen(call->arguments, EventSink(sink));
                reply(StandardMethodCodec::encodeResult(MethodResult::success({})));
            } else if (call->method == kCancel) {
                const bool wasActive = sink->active;
                sink->active = false;
                // A repeated cancel, or one after endOfStream(), is answered but does not reach
                // onCancel.
                if (wasActive && shared->onCancel)
                    shared->onCancel(call->arguments);
                reply(StandardMethodCodec::encodeResult(MethodResult::success({})));
            } else {
                reply(QByteArray());
            }
        });
}

EventSubscription *EventChannel::listen(const QVariant &arguments, QObject *parent)
{
    if (!_messenger)
        return nullptr;
    // Encoded first: arguments the codec refuses throw here, before the earlier listener is
    // replaced.
    const QByteArray message = StandardMethodCodec::encodeMethodCall({kListen, arguments});
    if (_listener)
        _listener->_active = false; // replaced: the stream side now serves the new listener
    auto *subscription = new EventSubscription(*_messenger, _side, _name, parent);
    _listener = subscription;
    QPointer<EventSubscription> guard(subscription);
    // Installed before the listen call is sent, so events sent from within onListen find it. The
    // guard lets the subscription be deleted while the handler stays installed.
    _messenger->setMessageHandler(
        _side, _name, [guard](const QByteArray &message, BinaryMessenger::Reply) {
            if (guard)
                guard->receive(message);
        });
    _messenger->send(_side, _name, message);
    return subscription;
}

} // namespace orvex::engine

#include "moc_event_channel.cpp"
