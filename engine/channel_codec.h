#pragma once

#include "engine/binary_messenger.h"
#include "engine/standard_method_codec.h"

#include <optional>

namespace orvex::engine {

class CodecError;

// The "codec_error" result that answers a message the codec could not read or write.
MethodResult codecErrorResult(const CodecError &failure);

// The call in `message`; none after answering `reply` with the codec error when it cannot be read.
std::optional<MethodCall> decodeCallOrAnswer(
    const QByteArray &message, const BinaryMessenger::Reply &reply);

} // namespace orvex::engine
