#pragma once

#include "sample_backend/http_types.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace orvex::sample {

// What one connection may send.
struct ConnectionLimits {
    qsizetype maxHeadBytes = 16 * 1024; // request line and headers
    qsizetype maxBodyBytes = 1024 * 1024;
    // A request must be complete this long after the connection is ready for it; an idle
    // connection is closed after as long.
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(10);
    // Connections one client address may hold, busy or waiting; more are refused with 429.
    int connectionsPerAddress = 128;
    // Of those, how many may wait for a request at once. Past it a new connection takes the place
    // of the one that has waited longest, so that connections held without a request (all local
    // clients share one address) cannot keep out a client that sends one. Keep it below
    // connectionsPerAddress.
    int waitingPerAddress = 64;
};

// One client connection: reads one request at a time within the limits, refusing a head or a
// body over its limit before reading it on, and hands each complete request on. The socket is
// its parent; it lives as long as the socket.
class HttpConnection : public QObject {
public:
    // Gets each complete request; it answers with `answer`, or `handOver`, or `release`.
    using RequestHandler = std::function<void(HttpConnection &connection, HttpRequest request)>;

    HttpConnection(QTcpSocket *socket, const ConnectionLimits &limits, RequestHandler onRequest);

    QTcpSocket *socket() const { return _socket; }
    // True when the request asks for a WebSocket; its head stays unread in the socket so that
    // the WebSocket server can read it.
    static bool isUpgrade(const HttpRequest &request);

    // Writes the answer to the current request; the connection then waits for the next one.
    void answer(const HttpResponse &response);
    // The handler writes on the socket itself from now on (a stream). Bytes the client sends
    // afterwards begin its next request.
    void handOver();
    // The socket leaves HTTP (a WebSocket); this object goes.
    void release();
    // Answers `response`, reads nothing more and closes the connection.
    void refuse(const HttpResponse &response);
    void refuse(const QByteArray &rawAnswer);

    // True while no request is being answered: the connection waits for one, or for its rest.
    bool waitingForRequest() const;
    // When it began to wait for its current request.
    std::chrono::steady_clock::time_point waitingSince() const { return _waitingSince; }
    // Closes the connection to make room for another client; a request begun is answered 408.
    void evict();

private:
    enum class State { ReadingHead, ReadingBody, Handling, HandedOver, Closing };

    void process();
    bool readHead();
    bool readBody();
    void waitForRequest();
    void timedOut();
    void discard();

    QTcpSocket *_socket;
    ConnectionLimits _limits;
    RequestHandler _onRequest;
    State _state = State::ReadingHead;
    HttpRequest _request;
    qsizetype _bodyLeft = 0;
    bool _closeAfterAnswer = false;
    bool _processing = false;
    QTimer _deadline;
    std::chrono::steady_clock::time_point _waitingSince;
};

} // namespace orvex::sample
