/*
 * Takes WebSocket upgrades off the HTTP connection and hands each opened socket to the route that
 * matches its path. The work falls into two steps: handleUpgrade lets the route accept or refuse
 * the request, and openWebSockets finds the route again once the handshake is done.
 */
#include "sample_backend/sample_backend.h"

#include <QTcpSocket>
#include <QWebSocket>

namespace orvex::sample {

void SampleBackend::upgradeRoute(
    const QString &pattern, UpgradeDecision decide, SocketHandler onOpen)
{
    _upgradeRoutes.push_back(UpgradeRoute {
        pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(decide), std::move(onOpen)});
}

void SampleBackend::handleUpgrade(
    HttpConnection &connection, HttpRequest request, const QStringList &parts)
{
    if (request.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        for (const UpgradeRoute &route : _upgradeRoutes) {
            auto params = match(route.segments, parts);
            if (!params)
                continue;
            request.params = std::move(*params);
            // The first matching route settles the matter; a refusal does not pass on to later
            // routes.
            if (auto refusal = route.decide(request))
                return connection.refuse(*refusal);
            // The WebSocket server reads the handshake, still unread in the socket, and
            // announces the socket through openWebSockets.
            QTcpSocket *socket = connection.socket();
            connection.release();
            _webSockets.handleConnection(socket);
            // The bytes have already arrived, so no further signal may come to make the server
            // read them.
            Q_EMIT socket->readyRead();
            return;
        }
    }
    connection.refuse(QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
}

void SampleBackend::openWebSockets()
{
    while (QWebSocket *next = _webSockets.nextPendingConnection()) {
        std::unique_ptr<QWebSocket> socket(next);
        const QStringList parts = socket->requestUrl()
                                      .path(QUrl::FullyEncoded)
                                      .split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The decision is not asked for again here. A socket without a route is closed and then
        // deleted by its unique_ptr.
        auto route = std::find_if(_upgradeRoutes.begin(), _upgradeRoutes.end(),
            [&](const UpgradeRoute &r) { return match(r.segments, parts).has_value(); });
        if (route == _upgradeRoutes.end())
            socket->close();
        else
            route->onOpen(std::move(socket));
    }
}

} // namespace orvex::sample
