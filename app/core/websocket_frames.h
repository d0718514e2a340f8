#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <optional>

namespace orvex::websocket {

// The client's handshake key: 16 random bytes, Base64.
ORVEX_APP_EXPORT QByteArray makeKey();
// Base64 of the SHA-1 of the key and the protocol's fixed GUID.
ORVEX_APP_EXPORT QByteArray expectedAccept(const QByteArray &key);

// The status line and headers of an HTTP answer, header names lower-cased.
struct ResponseHead {
    int status = 0;
    QMap<QByteArray, QByteArray> headers;
};
// Parses the head up to and including the empty line; nothing when it is not HTTP.
ORVEX_APP_EXPORT std::optional<ResponseHead> parseResponseHead(const QByteArray &head);
// 101, the expected accept value, and "upgrade" spelled websocket in any case.
ORVEX_APP_EXPORT bool acceptsUpgrade(const ResponseHead &head, const QByteArray &key);

enum class Opcode : quint8 {
    Continuation = 0,
    Text = 1,
    Binary = 2,
    Close = 8,
    Ping = 9,
    Pong = 10
};

// A masked frame from the client (every client frame is masked).
ORVEX_APP_EXPORT QByteArray clientFrame(Opcode opcode, const QByteArray &payload);

// Reassembles the server's frames into messages, fed with bytes as they arrive. A message
// longer than kAnswerLimit breaks the framing, before its bytes are held.
class ORVEX_APP_EXPORT FrameReader {
public:
    struct Message {
        Opcode opcode; // Text, Binary, Close or Ping (pongs are dropped)
        QByteArray payload;
    };
    // The messages the bytes complete; nothing when the peer broke the framing.
    std::optional<QList<Message>> add(const QByteArray &bytes);

private:
    QByteArray _buffer;
    QByteArray _fragments;
    std::optional<Opcode> _fragmentOpcode;
};

} // namespace orvex::websocket
