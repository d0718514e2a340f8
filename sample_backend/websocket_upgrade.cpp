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

bool SampleBackend::handleUpgrade(
    const QHttpServerRequest &request, QTcpSocket *socket, bool &accepted)
{
    const QByteArray upgrade = request.value(QByteArrayLiteral("upgrade"));
    if (upgrade.compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) != 0)
        return false;
    const QString path = request.url().path(QUrl::FullyEncoded);
    for (const UpgradeRoute &route : _upgradeRoutes) {
        auto params = match(route.segments, path);
        if (!params)
            continue;
        if (auto refusal = route.decide(HttpRequest {request, *params})) {
            socket->write(*refusal);
            _refusedUpgrade = socket;
            accepted = false;
        } else {
            // Qt answers the handshake and announces the socket through openWebSockets.
            accepted = true;
        }
        return true;
    }
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    _refusedUpgrade = socket;
    accepted = false;
    return true;
}

void SampleBackend::openWebSockets()
{
    while (auto socket = nextPendingWebSocketConnection()) {
        const QString path = socket->requestUrl().path(QUrl::FullyEncoded);
        auto route = std::find_if(_upgradeRoutes.begin(), _upgradeRoutes.end(),
            [&](const UpgradeRoute &r) { return match(r.segments, path).has_value(); });
        if (route == _upgradeRoutes.end())
            socket->close();
        else
            route->onOpen(std::move(socket));
    }
}

} // namespace orvex::sample
