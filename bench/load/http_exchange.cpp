/*
 * Builds request bytes and cuts answers out of a receive buffer. takeAnswer() finds the end of the
 * head, lets the headers decide where the body ends, and changes the buffer only once the answer
 * is whole, so a caller can append new bytes and ask again. exchange() does this for a single
 * request with blocking waits.
 */
#include "bench/load/http_exchange.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace orvex::load {

namespace {

// The body length of a chunked body that is complete in `bytes`, or nothing.
std::optional<qsizetype> chunkedLength(QByteArrayView bytes, QByteArray &decoded)
{
    // Returns the encoded length, while the joined chunks go to `decoded`. For
    // "5\r\nhello\r\n0\r\n\r\n" the data starts at 3, the next size line at 10, and the zero chunk
    // ends at 15; decoded is "hello".
    qsizetype at = 0;
    decoded.clear();
    for (;;) {
        const qsizetype lineEnd = bytes.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        const qsizetype size = bytes.sliced(at, lineEnd - at).toByteArray().toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        at = lineEnd + 2;
        // The extra 2 are the line end after the chunk's data.
        if (bytes.size() < at + size + 2)
            return std::nullopt;
        decoded += bytes.sliced(at, size);
        at += size + 2;
        if (size == 0)
            return at;
    }
}

} // namespace

QByteArray Answer::header(const QByteArray &name) const
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Names match in any case and the first match wins; trimming also removes the '\r' left by
        // the split.
        if (colon > 0 && line.first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.sliced(colon + 1).trimmed();
    }
    return {};
}

QByteArray request(const QByteArray &method, const QByteArray &target,
    const QList<QByteArray> &headers, const QByteArray &body)
{
    QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray &header : headers)
        bytes += header + "\r\n";
    // A GET without a body needs neither header. Other methods state a length even when it is 0,
    // so the server does not have to guess whether a body follows.
    if (!body.isEmpty() || method != "GET")
        bytes += "Content-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n";
    return bytes + "\r\n" + body;
}

std::optional<Answer> takeAnswer(QByteArray &buffer, bool ended)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    Answer answer;
    answer.head = buffer.first(headEnd);
    // In "HTTP/1.1 200 OK" the code starts after nine characters. Anything that is not a number
    // gives 0.
    answer.status = answer.head.mid(9, 3).toInt();
    answer.closes = answer.header("connection").compare("close", Qt::CaseInsensitive) == 0;
    const qsizetype bodyStart = headEnd + 4;
    const QByteArray length = answer.header("content-length");
    qsizetype consumed = bodyStart;
    // Chunked encoding is checked first because HTTP lets it override a Content-Length.
    if (answer.header("transfer-encoding").contains("chunked")) {
        const auto chunked = chunkedLength(QByteArrayView(buffer).sliced(bodyStart), answer.body);
        if (!chunked)
            return std::nullopt;
        consumed += *chunked;
    } else if (!length.isEmpty()) {
        const qsizetype size = length.toLongLong();
        if (buffer.size() < bodyStart + size)
            return std::nullopt;
        answer.body = buffer.sliced(bodyStart, size);
        // 204 and 304 never carry a body, so they are complete at the end of the head. Other
        // answers without a length run until the connection ends.
        consumed += size;
    } else if (answer.status != 204 && answer.status != 304) {
        if (!ended)
            return std::nullopt;
        answer.closes = true;
        answer.body = buffer.sliced(bodyStart);
        consumed = buffer.size();
    }
    // Bytes after this answer stay for the next call.
    buffer.remove(0, consumed);
    return answer;
}

std::optional<Answer> exchange(
    quint16 port, const QByteArray &requestBytes, std::chrono::milliseconds limit)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(int(limit.count())))
        return std::nullopt;
    // Connecting had the limit to itself; the wait for the answer starts it anew.
    socket.write(requestBytes);
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray buffer;
    while (elapsed.elapsed() < limit.count()) {
        const bool more = socket.waitForReadyRead(int(limit.count() - elapsed.elapsed()));
        buffer += socket.readAll();
        // When no more bytes come, the buffer gets one last try with `ended` set, which completes
        // an answer that has no length.
        if (auto answer = takeAnswer(buffer, !more))
            return answer;
        if (!more)
            break;
    }
    return std::nullopt;
}

} // namespace orvex::load
