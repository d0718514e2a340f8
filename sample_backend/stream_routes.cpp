#include "sample_backend/stream_routes.h"

#include "sample_backend/sample_backend.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace orvex::sample {

namespace {

// One piece of a chunked body.
QByteArray chunk(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

void startEventStream(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 200 OK\r\n"
                  "Content-Type: text/event-stream; charset=utf-8\r\n"
                  "Cache-Control: no-cache\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n");
}

// Writes `pieces` a few milliseconds apart, so that the client sees them as separate chunks,
// then ends the body (or drops the connection when `cut`).
void writePaced(QTcpSocket *socket, QList<QByteArray> pieces, bool cut)
{
    QPointer<QTcpSocket> guard(socket);
    auto next = std::make_shared<std::function<void()>>();
    *next = [guard, pieces = std::move(pieces), cut, next, at = qsizetype(0)]() mutable {
        if (!guard)
            return;
        if (at < pieces.size()) {
            guard->write(chunk(pieces[at++]));
            QTimer::singleShot(5, guard, [next] { (*next)(); });
            return;
        }
        if (cut) {
            guard->flush();
            guard->disconnectFromHost();
        } else {
            guard->write("0\r\n\r\n");
        }
        next.reset();
    };
    (*next)();
}

void streamScript(const HttpRequest &request, QTcpSocket *socket)
{
    const QString script = request.params.value(QStringLiteral("script"));
    if (script == u"replay" || script == u"json") {
        boost::json::object answer {{"answer", "Revenue grew 12%."}};
        if (script == u"replay")
            answer["replay"] = true;
        writeResponse(socket, HttpResponse::json(answer));
        return;
    }
    QList<QByteArray> pieces;
    if (request.raw.method() == QHttpServerRequest::Method::Post)
        pieces << "event: echo\ndata: " + request.raw.body() + "\n\n";
    if (script == u"events") {
        pieces << ": warming up\n\n"
               << "event: status\ndata: {\"phase\": \"reading\"}\n\n"
               << "data: first line\r\ndata: second line\r\n\r\n"
               << "id: 7\nretry: 1000\nevent: delta\ndata: split "
               << "across chunks\r"
               << "\n\r\n"
               << "event: done\n\n";
        startEventStream(socket);
        writePaced(socket, pieces, false);
    } else if (script == u"cut") {
        pieces << "event: delta\ndata: whole\n\n"
               << "event: delta\ndata: never fin";
        startEventStream(socket);
        writePaced(socket, pieces, true);
    } else if (script == u"stall") {
        pieces << "event: delta\ndata: then silence\n\n";
        startEventStream(socket);
        // No end of body: the connection stays open until the client gives up.
        for (const QByteArray &piece : pieces)
            socket->write(chunk(piece));
    } else {
        writeResponse(socket,
            HttpResponse::error(
                404, QStringLiteral("No such stream."), QStringLiteral("not_found")));
    }
}

} // namespace

void installStreamRoutes(SampleBackend &backend)
{
    const QString path = QStringLiteral("/api/v1/stream-samples/{script}");
    backend.streamRoute(SampleBackend::Method::Get, path, streamScript);
    backend.streamRoute(SampleBackend::Method::Post, path, streamScript);
}

} // namespace orvex::sample
