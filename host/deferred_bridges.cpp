/*
 * Relays messages between two messengers, the engine's and a private one that the bridges are
 * created on. Calls from the UI program pass through receive(), which queues them until load() has
 * been tried and forwards them directly afterwards; messages from the bridges take the opposite
 * way without queueing. A single flag, set once, marks the switch.
 */
#include "host/deferred_bridges.h"

#include "host/runtime_library.h"

#include <QCoreApplication>

namespace orvex::host {

using Side = engine::BinaryMessenger::Side;

DeferredBridges::DeferredBridges(engine::BinaryMessenger &messenger, Library library,
    std::function<bool()> mayLoad, QObject *parent)
    : QObject(parent),
      _messenger(&messenger),
      _library(std::move(library)),
      _mayLoad(std::move(mayLoad))
{
    // Both handlers can be called after this object is gone, so they check a weak pointer and then
    // answer with empty bytes.
    const QPointer<DeferredBridges> self(this);
    for (const QString &channel : std::as_const(_library.channels)) {
        messenger.setMessageHandler(Side::Host, channel,
            [self, channel](const QByteArray &message, engine::BinaryMessenger::Reply reply) {
                if (self)
                    self->receive({channel, message, std::move(reply)});
                else
                    reply(QByteArray());
            });
        // What the bridges send goes on to the UI program, and its answer back to them.
        _bridgeSide.setMessageHandler(Side::App, channel,
            [self, channel](const QByteArray &message, engine::BinaryMessenger::Reply reply) {
                if (self && self->_messenger)
                    self->_messenger->send(Side::Host, channel, message, std::move(reply));
                else
                    reply(QByteArray());
            });
    }
}

DeferredBridges::~DeferredBridges()
{
    // The bridges go first, while the messenger they sit on and the relay handlers still exist.
    _bridges.reset();
    if (_messenger) {
        for (const QString &channel : std::as_const(_library.channels))
            _messenger->setMessageHandler(Side::Host, channel, {});
    }
}

void DeferredBridges::receive(HeldCall call)
{
    if (_tried) {
        _bridgeSide.send(Side::App, call.channel, call.message, std::move(call.reply));
        return;
    }
    _held << std::move(call);
    // An empty _mayLoad counts as permission. When it refuses, the call stays held until a later
    // call is allowed or loadIfWaiting() runs, which doesn't ask _mayLoad.
    if (!_mayLoad || _mayLoad())
        load();
}

void DeferredBridges::loadIfWaiting()
{
    if (!_held.isEmpty())
        load();
}

void DeferredBridges::load()
{
    if (_tried)
        return;
    // Set whatever the outcome, so a library that fails to open isn't tried again for each call.
    _tried = true;
    if (const auto create = resolveRuntimeEntry<CreateRuntimeBridges>(
            _library.path, _library.symbol, "A host bridge is not available"))
        _bridges.reset(create(_bridgeSide));
    // Without bridges, the messenger answers each of them as not implemented.
    for (HeldCall &call : std::exchange(_held, {}))
        _bridgeSide.send(Side::App, call.channel, call.message, std::move(call.reply));
    // They reach the bridges now, ahead of a frame waiting to be painted.
    QCoreApplication::sendPostedEvents(&_bridgeSide, QEvent::MetaCall);
}

void DeferredBridges::shutdown()
{
    if (_bridges)
        _bridges->shutdown();
}

} // namespace orvex::host

#include "moc_deferred_bridges.cpp"
