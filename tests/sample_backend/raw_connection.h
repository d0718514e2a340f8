#pragma once

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

namespace orvex::test {

// A plain TCP connection to an in-process backend, for bytes that well-behaved clients never
// send. It waits by running the event loop, so that the backend keeps serving meanwhile.
class RawConnection {
public:
    explicit RawConnection(quint16 port)
    {
        _socket.connectToHost(QHostAddress::LocalHost, port);
        if (!QTest::qWaitFor(
                [this] { return _socket.state() == QAbstractSocket::ConnectedState; }, 3000))
            qWarning() << "no connection to port" << port;
    }

    void send(const QByteArray &bytes) { _socket.write(bytes); }

    // Waits until `count` answers have begun to arrive or the connection has ended.
    bool waitForAnswers(int count = 1, int milliseconds = 3000)
    {
        return QTest::qWaitFor([&] { return statuses().size() >= count || ended(); }, milliseconds);
    }
    // Waits until the backend has closed the connection.
    bool waitForEnd(int milliseconds = 3000)
    {
        return QTest::qWaitFor([this] { return ended(); }, milliseconds);
    }

    bool ended()
    {
        _received += _socket.readAll();
        return _socket.state() == QAbstractSocket::UnconnectedState;
    }
    // The statuses of the answers received so far, in order.
    QList<int> statuses()
    {
        _received += _socket.readAll();
        static const QRegularExpression statusLine(QStringLiteral("HTTP/1\\.1 (\\d{3}) "));
        QList<int> found;
        for (const auto &match : statusLine.globalMatch(QString::fromLatin1(_received)))
            found << match.captured(1).toInt();
        return found;
    }
    const QByteArray &received() const { return _received; }

private:
    QTcpSocket _socket;
    QByteArray _received;
};

} // namespace orvex::test
