#pragma once

#include "sample_backend/http_connection.h"
#include "sample_backend/http_types.h"

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace orvex::sample {

// A fault that tests put on a route: the answer is delayed, never sent, the connection dropped,
// or replaced by an error.
struct Fault {
    enum class Kind { Delay, Stall, Drop, Fail };
    Kind kind = Kind::Fail;
    int delayMs = 0;
    int status = 500;
    QString code = QStringLiteral("server_error");
    QString sentence = QStringLiteral("Something went wrong.");
};

// The local stand-in for the backend service: routes by method and path pattern ("{name}"
// segments capture), answers unknown paths with the error shape, listens on loopback only.
// It reads requests itself (HttpConnection) rather than through Qt HTTP Server 6.4, whose reader
// takes in any body whole, keeps a half-sent request forever and has no connection limits.
class SampleBackend : public QObject {
    Q_OBJECT
public:
    using Method = HttpMethod;
    using Handler = std::function<HttpResponse(const HttpRequest &request)>;
    // Takes the connection over: writes its own status line, headers and (streamed) body.
    using StreamHandler = std::function<void(const HttpRequest &request, QTcpSocket *socket)>;

    explicit SampleBackend(QObject *parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    // Serves https with this certificate and key instead of http; called before start (tests of
    // pages that only open over https).
    void useTls(const QSslConfiguration &configuration);
    QUrl origin() const;

    // Limits for connections accepted from now on.
    void setConnectionLimits(const ConnectionLimits &limits) { _limits = limits; }
    // Whether requests are kept for requestsTo (on for tests; a long-running backend turns it off).
    void setRecordingRequests(bool recording) { _recording = recording; }

    void route(Method method, const QString &pattern, Handler handler);
    void streamRoute(Method method, const QString &pattern, StreamHandler handler);

    // A WebSocket endpoint. `decide` refuses an upgrade by returning the raw answer to send
    // (any status line and headers); otherwise the connection is upgraded and handed to `onOpen`.
    using UpgradeDecision = std::function<std::optional<QByteArray>(const HttpRequest &request)>;
    using SocketHandler = std::function<void(std::unique_ptr<QWebSocket> socket)>;
    void upgradeRoute(const QString &pattern, UpgradeDecision decide, SocketHandler onOpen);
    // A check that runs before every route (client version, CSRF); an answer it gives is sent
    // instead of the route's.
    using Gate = std::function<std::optional<HttpResponse>(const HttpRequest &request)>;
    void addGate(Gate gate);

    // Faults apply to requests whose path matches `pattern`, until cleared. A pattern with a
    // query ("/api/v1/preferences?name=alert_channels") applies only to requests whose query
    // holds each of its items.
    void injectFault(const QString &pattern, const Fault &fault);
    void clearFaults();

    // How many requests reached a path matching `pattern` (tests count round trips).
    int requestCount(const QString &pattern) const;

    // What a request carried, as the backend received it (tests check what clients send).
    struct SeenRequest {
        QString method;
        QString path; // percent-encoded as sent
        QString query; // percent-encoded as sent, items in the order sent
        QByteArray body;
    };
    // The requests that reached a path matching `pattern`, oldest first.
    std::vector<SeenRequest> requestsTo(const QString &pattern) const;

private:
    struct Route {
        Method method;
        QStringList segments;
        Handler handler;
        StreamHandler streamHandler;
    };

    struct UpgradeRoute {
        QStringList segments;
        UpgradeDecision decide;
        SocketHandler onOpen;
    };
    void acceptConnections();
    // Whether `address` may hold one more connection, once the connection that has waited
    // longest for its request is closed when too many wait.
    bool makeRoom(const QHostAddress &address);
    void handle(HttpConnection &connection, HttpRequest request);
    void handleUpgrade(HttpConnection &connection, HttpRequest request, const QStringList &parts);
    void openWebSockets();

    static std::optional<QHash<QString, QString>> match(
        const QStringList &segments, const QStringList &parts);
    void respond(HttpConnection &connection, const HttpResponse &response, int delayMs);

    std::vector<Route> _routes;
    std::vector<UpgradeRoute> _upgradeRoutes;
    std::vector<Gate> _gates;
    struct FaultRule {
        QStringList segments;
        QList<std::pair<QString, QString>> query;
        Fault fault;
    };
    std::vector<FaultRule> _faults;
    std::vector<SeenRequest> _seen;
    bool _recording = true;
    ConnectionLimits _limits;
    struct HeldConnection {
        QPointer<QTcpSocket> socket;
        QPointer<HttpConnection> http; // none once the socket has left HTTP (a WebSocket)
    };
    QHash<QHostAddress, std::vector<HeldConnection>> _heldPerAddress;
    std::unique_ptr<QTcpServer> _server;
    QWebSocketServer _webSockets;
    quint16 _port = 0;
};

// Writes a complete response on a raw socket (for stream routes and deferred answers).
void writeResponse(QTcpSocket *socket, const HttpResponse &response);

} // namespace orvex::sample
