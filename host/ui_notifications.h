#pragma once

#include "engine/binary_messenger.h"
#include "engine/standard_method_codec.h"

namespace orvex::host {

// Calls a method of the UI program on `channel` without waiting for, or reading, an answer:
// the host only informs.
inline void notifyUi(engine::BinaryMessenger &messenger, const QString &channel,
    const QString &method, const QVariant &arguments = {})
{
    messenger.send(engine::BinaryMessenger::Side::Host, channel,
        engine::StandardMethodCodec::encodeMethodCall({method, arguments}));
}

} // namespace orvex::host
