/*
 * Serves one fixed HTTP answer on a loopback port from its own thread. The constructor returns
 * only after the listener has tried to listen, so the port is set by then. Each connection
 * collects bytes in a buffer, from which requestSize() measures off one request after another.
 */
#include "bench/load/floor_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

namespace orvex::load {

namespace {

// The size of the first request in `bytes` (head and body), once all of it is there.
std::optional<qsizetype> requestSize(const QByteArray &bytes)
{
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    qsizetype bodySize = 0;
    for (const QByteArray &line : bytes.first(headEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            bodySize = line.sliced(15).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": a 40-byte head with a 10-byte body needs 54 bytes.
    if (bytes.size() < headEnd + 4 + bodySize)
        return std::nullopt;
    return headEnd + 4 + bodySize;
}

} // namespace

class FloorListener : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Created in the listener's thread and owned by the listener, which takes remaining
        // sockets with it.
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        // Sends the small answer at once instead of letting TCP hold it back to merge with later
        // data.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffer belongs to the lambda, so each connection has its own, kept between reads.
        connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer = QByteArray()]() mutable {
            static const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                             "Content-Length: 11\r\n\r\n{\"ok\":true}";
            buffer += socket->readAll();
            // One read may bring several requests or part of one; the rest stays for the next
            // read.
            while (const auto size = requestSize(buffer)) {
                buffer.remove(0, *size);
                socket->write(answer);
            }
        });
    }
};

FloorServer::FloorServer()
{
    // Has no parent, because Qt does not move an object with a parent to another thread.
    _listener = new FloorListener;
    _listener->moveToThread(&_thread);
    QObject::connect(&_thread, &QThread::finished, _listener, &QObject::deleteLater);
    _thread.start();
    // Listening has to happen in the listener's own thread. The blocking call needs that thread
    // started already, and makes _port readable afterwards without a lock.
    QMetaObject::invokeMethod(
        _listener,
        [this] {
            _listener->listen(QHostAddress::LocalHost, 0);
            _port = _listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

FloorServer::~FloorServer()
{
    _thread.quit();
    _thread.wait();
}

} // namespace orvex::load
