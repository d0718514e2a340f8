/*
 * Serves a small HTTP backend on the loopback address, checking each request against tables of
 * faults, gates and routes. An accepted socket is wrapped in an HttpConnection, whose callback
 * leads to handle; that logs the request, works through the tables and ends in respond, a stream
 * handler, a dropped connection or no answer at all. Routes, faults and the request log share one
 * path matcher, so one pattern syntax serves them all. Choosing TLS replaces the listening server,
 * so it has to come before start.
 */
#include "sample_backend/sample_backend.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace orvex::sample {

namespace {

// Empty parts are skipped, so "/a//b/" and "/a/b" give the same two segments, and "/" gives none.
QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString methodName(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Get:
        return QStringLiteral("GET");
    case HttpMethod::Head:
        return QStringLiteral("HEAD");
    case HttpMethod::Post:
        return QStringLiteral("POST");
    case HttpMethod::Put:
        return QStringLiteral("PUT");
    case HttpMethod::Patch:
        return QStringLiteral("PATCH");
    case HttpMethod::Delete:
        return QStringLiteral("DELETE");
    case HttpMethod::Options:
        return QStringLiteral("OPTIONS");
    case HttpMethod::Unknown:
        break;
    }
    return QStringLiteral("OTHER");
}

} // namespace

void writeResponse(QTcpSocket *socket, const HttpResponse &response)
{
    socket->write(response.bytes());
}

SampleBackend::SampleBackend(QObject *parent)
    : QObject(parent),
      _webSockets(QStringLiteral("orvextolvin-sample-backend"), QWebSocketServer::NonSecureMode)
{
    // A null configuration selects the plain TCP server, so _server is set before start or origin
    // uses it.
    useTls({});
    connect(&_webSockets, &QWebSocketServer::newConnection, this, &SampleBackend::openWebSockets);
}

quint16 SampleBackend::start(quint16 port)
{
    // A failed listen stores 0 in _port as well, so origin then carries port 0.
    _port = _server->listen(QHostAddress::LocalHost, port) ? _server->serverPort() : 0;
    return _port;
}

// Each call destroys the server before it, along with its listening port, so the signal has to be
// connected again for the new object.
void SampleBackend::useTls(const QSslConfiguration &configuration)
{
    if (configuration.isNull()) {
        _server = std::make_unique<QTcpServer>();
    } else {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(configuration);
        _server = std::move(server);
    }
    // Announced once a connection is ready to read: for https, after its handshake.
    connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this,
        &SampleBackend::acceptConnections);
}

QUrl SampleBackend::origin() const
{
    // The scheme comes from the server's actual type, so no separate flag has to be kept in step
    // with useTls.
    const bool tls = qobject_cast<QSslServer *>(_server.get()) != nullptr;
    return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                    .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(_port));
}

void SampleBackend::route(Method method, const QString &pattern, Handler handler)
{
    // The empty last member marks an ordinary route: handle tests streamHandler to tell the two
    // kinds apart.
    _routes.push_back(Route {method, splitPath(pattern), std::move(handler), {}});
}

void SampleBackend::streamRoute(Method method, const QString &pattern, StreamHandler handler)
{
    _routes.push_back(Route {method, splitPath(pattern), {}, std::move(handler)});
}

void SampleBackend::addGate(Gate gate)
{
    _gates.push_back(std::move(gate));
}

void SampleBackend::injectFault(const QString &pattern, const Fault &fault)
{
    // "/items?kind=a" becomes the segment "items" and the pair (kind, a). Without a "?" the list
    // of pairs is empty.
    const QString path = pattern.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(pattern.section(QLatin1Char('?'), 1));
    _faults.push_back({splitPath(path), query.queryItems(QUrl::FullyDecoded), fault});
}

void SampleBackend::clearFaults()
{
    _faults.clear();
}

int SampleBackend::requestCount(const QString &pattern) const
{
    // Reads the request log, so requests that arrive while recording is off are not counted.
    return int(requestsTo(pattern).size());
}

std::vector<SampleBackend::SeenRequest> SampleBackend::requestsTo(const QString &pattern) const
{
    const QStringList segments = splitPath(pattern);
    std::vector<SeenRequest> matching;
    std::copy_if(_seen.begin(), _seen.end(), std::back_inserter(matching),
        [&](const SeenRequest &seen) { return match(segments, splitPath(seen.path)).has_value(); });
    return matching;
}

// Literal segments are compared in encoded form, while captured ones are decoded after the split.
// With "/files/{name}", the path "/files/a%2Fb" has two parts and yields name = "a/b".
std::optional<QHash<QString, QString>> SampleBackend::match(
    const QStringList &segments, const QStringList &parts)
{
    if (parts.size() != segments.size())
        return std::nullopt;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &segment = segments[i];
        if (segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}')))
            params.insert(
                segment.mid(1, segment.size() - 2), QUrl::fromPercentEncoding(parts[i].toUtf8()));
        else if (segment != parts[i])
            return std::nullopt;
    }
    return params;
}

void SampleBackend::acceptConnections()
{
    // One signal may find several sockets queued, so the queue is drained until it returns null.
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        const QHostAddress address = socket->peerAddress();
        if (!makeRoom(address)) {
            // No HttpConnection is made for a refused socket, so it deletes itself once
            // disconnected.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write(
                HttpResponse::error(429, QStringLiteral("Too many connections from this address."),
                    QStringLiteral("too_many_connections"))
                    .bytes(true));
            // Closes only after the queued 429 has been written out; abort would discard it.
            socket->disconnectFromHost();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *connection = new HttpConnection(
            socket, _limits, [this](HttpConnection &connection, HttpRequest request) {
                handle(connection, std::move(request));
            });
        _heldPerAddress[address].push_back({socket, connection});
    }
}

bool SampleBackend::makeRoom(const QHostAddress &address)
{
    std::vector<HeldConnection> &held = _heldPerAddress[address];
    const auto open = [](const HeldConnection &connection) {
        return connection.socket && connection.socket->state() != QAbstractSocket::UnconnectedState;
    };
    // Drops sockets already deleted or closed, so the list does not grow with past connections.
    std::erase_if(held, std::not_fn(open));
    std::vector<HttpConnection *> waiting;
    for (const HeldConnection &connection : held) {
        if (connection.http && connection.http->waitingForRequest())
            waiting.push_back(connection.http);
    }
    // With waitingPerAddress at 4, the fourth waiting connection already triggers this: the one
    // waiting longest goes, so the newcomer brings the count back to 4, not 5.
    if (!waiting.empty() && qsizetype(waiting.size()) >= _limits.waitingPerAddress)
        (*std::min_element(waiting.begin(), waiting.end(),
             [](const HttpConnection *a, const HttpConnection *b) {
                 return a->waitingSince() < b->waitingSince();
             }))
            ->evict();
    // Counted again after the eviction, which may have freed a place. Sockets that have left HTTP
    // still count here.
    return std::count_if(held.begin(), held.end(), open) < _limits.connectionsPerAddress;
}

void SampleBackend::handle(HttpConnection &connection, HttpRequest request)
{
    // The encoded path, so that an escaped "/" inside one segment stays in that segment.
    const QString path = request.url.path(QUrl::FullyEncoded);
    const QStringList parts = splitPath(path);
    // Logged before any fault applies, so stalled and dropped requests count as well.
    if (_recording)
        _seen.push_back({methodName(request.method), path, request.url.query(QUrl::FullyEncoded),
            request.body});

    if (HttpConnection::isUpgrade(request))
        return handleUpgrade(connection, std::move(request), parts);

    // Delays add up in the order the faults were injected: 200 ms, then 300 ms, then Fail sends
    // the error after 500 ms. A Delay injected after that Fail is not reached.
    int delayMs = 0;
    const QList<std::pair<QString, QString>> items
        = QUrlQuery(request.url).queryItems(QUrl::FullyDecoded);
    for (const auto &[segments, query, fault] : _faults) {
        if (!match(segments, parts))
            continue;
        // A rule without a query passes, since all_of is true for an empty list.
        if (!std::all_of(query.begin(), query.end(),
                [&items](const auto &item) { return items.contains(item); }))
            continue;
        switch (fault.kind) {
        case Fault::Kind::Stall:
            return; // never answered; the connection stays open
        case Fault::Kind::Drop:
            connection.socket()->abort();
            return;
        case Fault::Kind::Fail:
            return respond(
                connection, HttpResponse::error(fault.status, fault.sentence, fault.code), delayMs);
        case Fault::Kind::Delay:
            delayMs += fault.delayMs;
            break;
        }
    }

    // The first refusal wins and waits out the delay gathered above. Gates run before routing, so
    // request.params is not filled from a route yet.
    for (const Gate &gate : _gates) {
        if (auto refusal = gate(request))
            return respond(connection, *refusal, delayMs);
    }

    bool pathKnown = false;
    // Routes are tried in the order they were added: for the same method, "/users/{id}" added
    // before "/users/me" takes the requests for both.
    for (const Route &route : _routes) {
        auto params = match(route.segments, parts);
        if (!params)
            continue;
        // Remembers that the path exists, which separates 405 from 404 when no route has the
        // method.
        pathKnown = true;
        if (route.method != request.method)
            continue;
        request.params = std::move(*params);
        if (route.streamHandler) {
            connection.handOver();
            route.streamHandler(request, connection.socket());
            return;
        }
        return respond(connection, route.handler(request), delayMs);
    }
    respond(connection,
        pathKnown
            ? HttpResponse::error(
                405, QStringLiteral("Method not allowed."), QStringLiteral("method_not_allowed"))
            : HttpResponse::error(404, QStringLiteral("Not found."), QStringLiteral("not_found")),
        delayMs);
}

void SampleBackend::respond(HttpConnection &connection, const HttpResponse &response, int delayMs)
{
    if (delayMs <= 0) {
        connection.answer(response);
        return;
    }
    // The connection is the timer's context object, so the lambda does not run if the connection
    // is destroyed during the delay. The response is copied because the caller's may be a
    // temporary.
    QTimer::singleShot(delayMs, &connection,
        [connection = &connection, response] { connection->answer(response); });
}

} // namespace orvex::sample

#include "moc_sample_backend.cpp"
