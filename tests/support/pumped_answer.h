#pragma once

#include "sample_backend/sample_backend.h"

#include <QPointer>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace orvex::test {

// An answer a test server writes a piece at a time, each only once the socket has passed on
// most of the last: the server itself never holds much of a long body, and a client that
// stops reading stops the server. `next` gets the body bytes written so far and returns the
// next piece; an empty piece closes the connection.
struct PumpedAnswer {
    QByteArray head;
    std::function<QByteArray(qint64 written)> next;
    qint64 written = 0;

    using Pieces = std::function<QByteArray(qint64 written)>;

    // Answers every request of `method` to `pattern` this way, with the pieces `piecesFor`
    // makes for that request.
    static std::shared_ptr<PumpedAnswer> serve(sample::SampleBackend &backend,
        sample::SampleBackend::Method method, const QString &pattern, QByteArray head,
        std::function<Pieces(const sample::HttpRequest &)> piecesFor)
    {
        auto answer = std::make_shared<PumpedAnswer>();
        answer->head = std::move(head);
        backend.streamRoute(method, pattern,
            [answer, piecesFor](const sample::HttpRequest &request, QTcpSocket *socket) {
                answer->next = piecesFor(request);
                socket->write(answer->head);
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                    [answer, socket = QPointer<QTcpSocket>(socket)] {
                        if (socket)
                            answer->fill(socket);
                    });
                answer->fill(socket);
            });
        return answer;
    }

    void fill(QTcpSocket *socket)
    {
        while (socket->state() == QAbstractSocket::ConnectedState
            && socket->bytesToWrite() < 256 * 1024) {
            const QByteArray piece = next(written);
            if (piece.isEmpty()) {
                socket->disconnectFromHost();
                return;
            }
            written += piece.size();
            socket->write(piece);
        }
    }
};

} // namespace orvex::test
