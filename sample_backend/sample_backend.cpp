#include "sample_backend/sample_backend.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace orvex::sample {

namespace {

QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString methodName(QHttpServerRequest::Method method)
{
    using Method = QHttpServerRequest::Method;
    switch (method) {
    case Method::Get:
        return QStringLiteral("GET");
    case Method::Post:
        return QStringLiteral("POST");
    case Method::Put:
        return QStringLiteral("PUT");
    case Method::Patch:
        return QStringLiteral("PATCH");
    case Method::Delete:
        return QStringLiteral("DELETE");
    case Method::Head:
        return QStringLiteral("HEAD");
    default:
        return QStringLiteral("OTHER");
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

void writeResponse(QTcpSocket *socket, const HttpResponse &response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.status != 204 && response.status != 304)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "\r\n";
    if (response.status != 204 && response.status != 304)
        out += response.body;
    socket->write(out);
}

SampleBackend::SampleBackend(QObject *parent) : QAbstractHttpServer(parent)
{
    // Qt hands upgraded sockets over only while this signal has a receiver.
    connect(
        this, &QAbstractHttpServer::newWebSocketConnection, this, &SampleBackend::openWebSockets);
}

quint16 SampleBackend::start(quint16 port)
{
    _port = listen(QHostAddress::LocalHost, port);
    return _port;
}

QUrl SampleBackend::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port));
}

void SampleBackend::route(Method method, const QString &pattern, Handler handler)
{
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
    _faults.emplace_back(splitPath(pattern), fault);
}

void SampleBackend::clearFaults()
{
    _faults.clear();
}

int SampleBackend::requestCount(const QString &pattern) const
{
    return int(requestsTo(pattern).size());
}

std::vector<SampleBackend::SeenRequest> SampleBackend::requestsTo(const QString &pattern) const
{
    const QStringList segments = splitPath(pattern);
    std::vector<SeenRequest> matching;
    std::copy_if(_seen.begin(), _seen.end(), std::back_inserter(matching),
        [&](const SeenRequest &seen) { return match(segments, seen.path).has_value(); });
    return matching;
}

std::optional<QHash<QString, QString>> SampleBackend::match(
    const QStringList &segments, const QString &path)
{
    const QStringList parts = splitPath(path);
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

bool SampleBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The encoded path, so that an escaped "/" inside one segment stays in that segment.
    const QString path = request.url().path(QUrl::FullyEncoded);
    _seen.push_back({methodName(request.method()), path, request.url().query(QUrl::FullyEncoded),
        request.body()});

    bool accepted = false;
    if (handleUpgrade(request, socket, accepted))
        return accepted;

    int delayMs = 0;
    for (const auto &[segments, fault] : _faults) {
        if (!match(segments, path))
            continue;
        switch (fault.kind) {
        case Fault::Kind::Stall:
            return true; // never answered; the connection stays open
        case Fault::Kind::Drop:
            socket->abort();
            return true;
        case Fault::Kind::Fail:
            respond(request, socket, HttpResponse::error(fault.status, fault.sentence, fault.code),
                delayMs);
            return true;
        case Fault::Kind::Delay:
            delayMs += fault.delayMs;
            break;
        }
    }

    const HttpRequest gated {request, {}};
    for (const Gate &gate : _gates) {
        if (auto refusal = gate(gated)) {
            respond(request, socket, *refusal, delayMs);
            return true;
        }
    }

    bool pathKnown = false;
    for (const Route &route : _routes) {
        auto params = match(route.segments, path);
        if (!params)
            continue;
        pathKnown = true;
        if (route.method != request.method())
            continue;
        HttpRequest routed {request, *params};
        if (route.streamHandler) {
            route.streamHandler(routed, socket);
            return true;
        }
        respond(request, socket, route.handler(routed), delayMs);
        return true;
    }
    respond(request, socket,
        pathKnown
            ? HttpResponse::error(
                405, QStringLiteral("Method not allowed."), QStringLiteral("method_not_allowed"))
            : HttpResponse::error(404, QStringLiteral("Not found."), QStringLiteral("not_found")),
        delayMs);
    return true;
}

void SampleBackend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (std::exchange(_refusedUpgrade, nullptr) == socket)
        return;
    respond(request, socket,
        HttpResponse::error(404, QStringLiteral("Not found."), QStringLiteral("not_found")), 0);
}

void SampleBackend::respond(
    const QHttpServerRequest &, QTcpSocket *socket, const HttpResponse &response, int delayMs)
{
    if (delayMs <= 0) {
        writeResponse(socket, response);
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(delayMs, this, [guard, response] {
        if (guard)
            writeResponse(guard, response);
    });
}

} // namespace orvex::sample
