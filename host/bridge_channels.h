#pragma once

#include "engine/event_channel.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QPointer>

namespace orvex::host {

// Hands every call on `channel` to the owner's handler while the owner exists; once it is gone,
// calls are answered with null.
template<typename Owner>
void forwardCalls(engine::MethodChannel &channel, Owner *owner,
    QCoro::Task<QVariant> (Owner::*handle)(engine::MethodCall))
{
    QPointer<Owner> weak(owner);
    channel.setMethodCallHandler([weak, handle](engine::MethodCall call) -> QCoro::Task<QVariant> {
        if (!weak)
            co_return QVariant();
        co_return co_await (weak.data()->*handle)(std::move(call));
    });
}

// Keeps the current listener's sink in `sink` (a member of `owner`): set on listen, cleared on
// cancel, so events sent while nobody listens are dropped.
inline void keepListener(engine::EventChannel &events, QObject *owner, engine::EventSink &sink)
{
    QPointer<QObject> weak(owner);
    events.setStreamHandler({
        [weak, &sink](const QVariant &, engine::EventSink listener) {
            if (weak)
                sink = std::move(listener);
        },
        [weak, &sink](const QVariant &) {
            if (weak)
                sink = {};
        },
    });
}

} // namespace orvex::host
