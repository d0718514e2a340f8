/*
 * Plays canned server-sent event streams to signed-in callers, the scenario picked by the last
 * part of the path. Both routes pass one session check into streamScript, which either writes a
 * whole response at once or sends the stream header and then the body pieces. The header has to go
 * out before the first piece. Paced pieces share one PacedBody, which writeNext carries from timer
 * step to timer step.
 */
#include "sample_backend/stream_routes.h"

#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace orvex::sample {

namespace {

// One piece of a chunked body.
QByteArray chunk(const QByteArray &bytes)
{
    // The size line is hexadecimal, so 26 bytes are announced as "1a". Pieces must not be empty,
    // because a size of 0 is the mark that ends a chunked body.
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

void startEventStream(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 200 OK\r\n"
                  "Content-Type: text/event-stream; charset=utf-8\r\n"
                  "Cache-Control: no-cache\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n");
}

struct PacedBody {
    // Turns null once the socket is deleted, which ends the writing at the next step.
    QPointer<QTcpSocket> socket;
    QList<QByteArray> pieces;
    bool cut = false;
    qsizetype next = 0;
};

// Writes the pieces a few milliseconds apart, so that the client sees them as separate chunks,
// then ends the body (or drops the connection when `cut`).
void writeNext(std::shared_ptr<PacedBody> body)
{
    QTcpSocket *socket = body->socket;
    if (!socket)
        return;
    if (body->next < body->pieces.size()) {
        socket->write(chunk(body->pieces[body->next++]));
        // With the socket as context, the timer drops its call if the socket dies first; the
        // captured pointer keeps the body alive between steps.
        QTimer::singleShot(5, socket, [body] { writeNext(body); });
    } else if (body->cut) {
        // No closing zero-size chunk is written here, so the client can tell that the body broke
        // off.
        socket->flush();
        socket->disconnectFromHost();
    } else {
        socket->write("0\r\n\r\n");
    }
}

void writePaced(QTcpSocket *socket, QList<QByteArray> pieces, bool cut)
{
    writeNext(std::make_shared<PacedBody>(PacedBody {socket, std::move(pieces), cut}));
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
    if (request.method == HttpMethod::Post)
        pieces << "event: echo\ndata: " + request.body + "\n\n";
    if (script == u"events") {
        // The "delta" event is spread over three pieces with its "\r\n" split between two of them,
        // so a reader must not count the "\r" and the later "\n" as two line ends.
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
    const auto signedIn = [&accounts = SampleAccounts::of(backend)](
                              const HttpRequest &request, QTcpSocket *socket) {
        if (auto refusal = accounts.requireSession(request))
            writeResponse(socket, *refusal);
        else
            streamScript(request, socket);
    };
    backend.streamRoute(SampleBackend::Method::Get, path, signedIn);
    backend.streamRoute(SampleBackend::Method::Post, path, signedIn);
}

} // namespace orvex::sample
