/*
 * Holds the client side of the WebSocket wire format and touches no socket: callers pass bytes in
 * and get bytes or parsed values back. For the handshake, makeKey's result goes into
 * expectedAccept, and acceptsUpgrade holds the parsed answer head against it. After that
 * clientFrame encodes what goes out and a FrameReader decodes what comes in. The reader keeps
 * state between calls, so bytes must be fed in order of arrival, with one reader per connection.
 */
#include "app/core/websocket_frames.h"

#include "app/core/answer_limit.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

namespace orvex::websocket {

QByteArray makeKey()
{
    // fillRange writes four 32-bit words, which cover all 16 bytes; in Base64 the key has 24
    // characters.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return bytes.toBase64();
}

QByteArray expectedAccept(const QByteArray &key)
{
    return QCryptographicHash::hash(
        key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

std::optional<ResponseHead> parseResponseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return, which trimmed() removes. "HTTP/1.1 101
    // Switching Protocols" then yields 101 from its second word.
    const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
    bool ok = false;
    ResponseHead parsed;
    if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/"))
        return std::nullopt;
    parsed.status = statusLine[1].toInt(&ok);
    if (!ok)
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Cuts at the first colon, so a value may hold more of them. The empty line and lines
        // without a name are skipped, and a repeated header keeps its last value.
        if (colon > 0)
            parsed.headers.insert(
                line.first(colon).trimmed().toLower(), line.sliced(colon + 1).trimmed());
    }
    return parsed;
}

bool acceptsUpgrade(const ResponseHead &head, const QByteArray &key)
{
    return head.status == 101 && head.headers.value("sec-websocket-accept") == expectedAccept(key)
        && head.headers.value("upgrade").toLower() == "websocket";
}

QByteArray clientFrame(Opcode opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x80 | quint8(opcode)));
    const qsizetype size = payload.size();
    // Sizes up to 125 fit in the second byte; 300 becomes 126, then 0x01 0x2C; above 65535 the
    // marker is 127 and eight bytes follow, highest first. The 0x80 bit announces the mask.
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else if (size <= 0xFFFF) {
        frame.append(char(0x80 | 126));
        frame.append(char(size >> 8)).append(char(size & 0xFF));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(size) >> shift) & 0xFF));
    }
    const quint32 maskWord = QRandomGenerator::system()->generate();
    char mask[4];
    qToBigEndian(maskWord, mask);
    frame.append(mask, 4);
    for (qsizetype i = 0; i < size; ++i)
        frame.append(char(payload[i] ^ mask[i % 4]));
    return frame;
}

std::optional<QList<FrameReader::Message>> FrameReader::add(const QByteArray &bytes)
{
    _buffer.append(bytes);
    QList<Message> messages;
    for (;;) {
        if (_buffer.size() < 2)
            break;
        const auto *data = reinterpret_cast<const uchar *>(_buffer.constData());
        const bool fin = data[0] & 0x80;
        if (data[0] & 0x70)
            return std::nullopt; // no extension was negotiated
        const auto opcode = Opcode(data[0] & 0x0F);
        const bool masked = data[1] & 0x80;
        quint64 length = data[1] & 0x7F;
        qsizetype at = 2;
        if (length == 126) {
            if (_buffer.size() < 4)
                break;
            length = qFromBigEndian<quint16>(data + 2);
            at = 4;
        } else if (length == 127) {
            if (_buffer.size() < 10)
                break;
            length = qFromBigEndian<quint64>(data + 2);
            at = 10;
        }
        // Compared unsigned, before the casts below, so a huge 64-bit length cannot turn negative
        // there. The limit covers the fragments already held plus this frame.
        if (length > quint64(kAnswerLimit - _fragments.size()))
            return std::nullopt;
        const qsizetype maskAt = at;
        if (masked)
            at += 4;
        // An unfinished frame stays in the buffer whole, and its header is parsed again on the
        // next call.
        if (_buffer.size() < at + qsizetype(length))
            break;
        QByteArray payload = _buffer.mid(at, qsizetype(length));
        if (masked) {
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ _buffer[maskAt + i % 4]);
        }
        _buffer.remove(0, at + qsizetype(length));

        switch (opcode) {
        // Control frames may arrive between the fragments of a message, so they leave _fragments
        // alone.
        case Opcode::Close:
        case Opcode::Ping:
            messages.append(Message {opcode, payload});
            break;
        case Opcode::Pong:
            break;
        case Opcode::Text:
        case Opcode::Binary:
            if (_fragmentOpcode)
                return std::nullopt;
            if (fin) {
                messages.append(Message {opcode, payload});
            } else {
                _fragmentOpcode = opcode;
                _fragments = payload;
            }
            break;
        case Opcode::Continuation:
            if (!_fragmentOpcode)
                return std::nullopt;
            _fragments.append(payload);
            if (fin) {
                // "Hel" in an unfinished Text frame and "lo" in the final continuation give one
                // Text message "Hello"; the exchange empties the store for the next one.
                messages.append(Message {*_fragmentOpcode, std::exchange(_fragments, {})});
                _fragmentOpcode.reset();
            }
            break;
        default:
            return std::nullopt;
        }
    }
    return messages;
}

} // namespace orvex::websocket
