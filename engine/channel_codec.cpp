/*
 * Turns codec failures into method results, so that an unreadable message still gets an answer.
 */
#include "engine/channel_codec.h"

#include "engine/platform_exception.h"

namespace orvex::engine {

MethodResult codecErrorResult(const CodecError &failure)
{
    return MethodResult::error(QStringLiteral("codec_error"), QString::fromUtf8(failure.what()));
}

std::optional<MethodCall> decodeCallOrAnswer(
    const QByteArray &message, const BinaryMessenger::Reply &reply)
{
    try {
        return StandardMethodCodec::decodeMethodCall(message);
    } catch (const CodecError &failure) {
        // The reply is used up here, so a caller that gets none returns without answering.
        reply(StandardMethodCodec::encodeResult(codecErrorResult(failure)));
        return std::nullopt;
    }
}

} // namespace orvex::engine
