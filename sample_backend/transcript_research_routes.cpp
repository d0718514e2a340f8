#include "sample_backend/transcript_research_routes.h"

#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <QUrlQuery>
#include <QWebSocket>
#include <boost/json.hpp>

namespace orvex::sample {

namespace {

QByteArray runEvent(int seq, const char *type, const char *text)
{
    return QByteArray::fromStdString(
        boost::json::serialize(boost::json::object {{"seq", seq}, {"type", type}, {"text", text}}));
}

std::optional<QByteArray> decideUpgrade(const SampleAccounts &accounts, const HttpRequest &request)
{
    if (!accounts.sessionUser(request)) {
        const QByteArray body = R"({"error":"Sign in to continue.","code":"unauthenticated"})";
        return "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    const QString run = request.params.value(QStringLiteral("run_id"));
    if (run == u"run-forbidden") {
        const QByteArray body
            = R"({"error":"This run belongs to another account.","code":"forbidden"})";
        return "HTTP/1.1 403 Forbidden\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    if (run == u"run-bad-accept") {
        return QByteArray(
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Accept: bm90IHRoZSBhbnN3ZXI=\r\n\r\n");
    }
    return std::nullopt;
}

void sendEvents(std::unique_ptr<QWebSocket> owned)
{
    QWebSocket *socket = owned.release();
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    const QUrl url = socket->requestUrl();
    const int after = QUrlQuery(url).queryItemValue(QStringLiteral("after")).toInt();
    const bool mixed = url.path().contains(QStringLiteral("/run-mixed/"));

    const QList<QByteArray> events {runEvent(1, "status", "running"),
        runEvent(2, "delta", "Margins widened"), runEvent(3, "done", "")};
    for (int seq = after + 1; seq <= int(events.size()); ++seq) {
        if (mixed && seq == 2) {
            socket->sendTextMessage(QStringLiteral("[1, 2]"));
            socket->sendTextMessage(QStringLiteral("not json"));
            socket->sendBinaryMessage(runEvent(2, "delta", "as bytes"));
            continue;
        }
        socket->sendTextMessage(QString::fromUtf8(events[seq - 1]));
    }
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

} // namespace

void installTranscriptResearchRoutes(SampleBackend &backend)
{
    backend.upgradeRoute(
        QStringLiteral("/api/v1/transcript-research/runs/{run_id}/events"),
        [&accounts = SampleAccounts::of(backend)](
            const HttpRequest &request) { return decideUpgrade(accounts, request); },
        sendEvents);
}

} // namespace orvex::sample
