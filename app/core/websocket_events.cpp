/*
 * Speaks the client side of a WebSocket over a QSslSocket and turns the JSON objects it receives
 * into stream events. start connects, sendUpgrade writes the HTTP upgrade, and read gathers the
 * answer's head before passing frame bytes through receive to deliver. _phase records how far this
 * got and decides what a lost socket means, while _closed marks that the listener left. One timer
 * covers the connecting and then the wait for the head; an open connection has none.
 */
#include "app/core/websocket_events.h"

#include "app/core/api_failure.h"
#include "app/core/api_path.h"
#include "app/core/orvex_api.h"
#include "app/core/websocket_frames.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace orvex {

namespace {

using namespace std::chrono_literals;
using Channel = StreamChannel<boost::json::object>;

constexpr Millis connectTimeout = 30s;
constexpr Millis headersTimeout = 120s;
// What the socket holds unread, and the most an upgrade answer's head may take.
constexpr qint64 readBuffer = 64 * 1024;

bool isTlsFailure(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::SslHandshakeFailedError
        || error == QAbstractSocket::SslInternalError
        || error == QAbstractSocket::SslInvalidUserDataError;
}

// The upgrade is written here rather than left to QWebSocket, whose Qt 6.4 form does not tell
// the status of a refused upgrade that the failure carries, nor wait for the answer headers
// apart from the connection.
class WebSocketEventsCall : public QObject {
public:
    WebSocketEventsCall(QNetworkRequest request, QString origin, Clock &clock)
        : _request(std::move(request)), _origin(std::move(origin)), _clock(clock)
    {
        // An https origin gets TLS with the certificate checks of every other request: the
        // upgrade carries the session cookie, so it never goes out before the handshake.
        connect(&_socket, &QSslSocket::connected, this, [this] {
            // connected comes for https too, but before the handshake; there encrypted sends the
            // upgrade instead.
            if (!_encrypted)
                sendUpgrade();
        });
        connect(&_socket, &QSslSocket::encrypted, this, &WebSocketEventsCall::sendUpgrade);
        _socket.setReadBufferSize(readBuffer);
        connect(&_socket, &QSslSocket::readyRead, this, &WebSocketEventsCall::read);
        connect(&_socket, &QSslSocket::errorOccurred, this, &WebSocketEventsCall::socketFailed);
        connect(&_socket, &QSslSocket::disconnected, this, &WebSocketEventsCall::socketEnded);
    }

    // Weak, because the stream's control functions hold the call: a strong pointer back would make
    // a cycle.
    std::weak_ptr<Channel> channel;

    void start()
    {
        if (_closed)
            return;
        const QUrl url = _request.url();
        _timer = _clock.singleShot(connectTimeout, this, [this] { fail(unreachable()); });
        if (_encrypted) {
            _socket.setSslConfiguration(_request.sslConfiguration());
            _socket.connectToHostEncrypted(url.host(), quint16(url.port(443)));
        } else {
            _socket.connectToHost(url.host(), quint16(url.port(80)));
        }
    }

    // The listener left: no more events or errors, and the connection goes.
    SharedResult<> disconnect()
    {
        // Set first, so that signals raised while the socket closes stop in end and report
        // nothing.
        _closed = true;
        _timer.reset();
        if (_phase == Phase::Open && _socket.state() == QAbstractSocket::ConnectedState) {
            // 0x03E8 is 1000, the protocol's code for a normal closure. disconnectFromHost sends
            // out the pending frame first, where abort would drop it.
            _socket.write(
                websocket::clientFrame(websocket::Opcode::Close, QByteArray("\x03\xE8", 2)));
            _socket.disconnectFromHost();
        } else {
            _socket.abort();
        }
        SharedResult<> done;
        done.setDone();
        return done;
    }

private:
    enum class Phase { Connecting, Upgrading, Open, Ended };

    void sendUpgrade()
    {
        if (_closed)
            return;
        _phase = Phase::Upgrading;
        const QUrl url = _request.url();
        // Leaves the path and query as the request target, while Host keeps an explicit port:
        // /events?after=5 and host:8080.
        QByteArray head = "GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
            + " HTTP/1.1\r\nHost: " + url.authority().toUtf8() + "\r\n";
        for (const QByteArray &name : _request.rawHeaderList()) {
            if (name.compare("accept", Qt::CaseInsensitive) != 0)
                head += name + ": " + _request.rawHeader(name) + "\r\n";
        }
        head += "connection: Upgrade\r\nupgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                "Sec-WebSocket-Key: "
            + _key + "\r\nOrigin: " + _origin.toUtf8() + "\r\n\r\n";
        _socket.write(head);
        // Replaces the connect timer; the limit runs to the end of the head, and partial reads do
        // not extend it.
        _timer = _clock.singleShot(headersTimeout, this, [this] {
            fail(ApiFailure(QStringLiteral("The Go API took too long to respond. Try again.")));
        });
    }

    void read()
    {
        const QByteArray bytes = _socket.readAll();
        if (_closed || _phase == Phase::Ended)
            return;
        if (_phase == Phase::Upgrading) {
            _head += bytes;
            const qsizetype end = _head.indexOf("\r\n\r\n");
            // A head may come in several reads. Past the limit without an empty line, it is
            // treated as a refusal with status 0.
            if (end < 0 && _head.size() <= readBuffer)
                return;
            _timer.reset();
            // end + 2 keeps the last header's line break and end + 4 skips the empty line: for "A:
            // b\r\n\r\n" end is 4, the head takes 6 bytes and frames start at 8.
            const auto head
                = end < 0 ? std::nullopt : websocket::parseResponseHead(_head.first(end + 2));
            if (!head || !websocket::acceptsUpgrade(*head, _key)) {
                const int status = head ? head->status : 0;
                fail(ApiFailure(
                    QStringLiteral("Live updates could not connect (%1).").arg(status), status));
                return;
            }
            // Set before receive, which drops messages in any other phase; the first frames may
            // arrive right behind the head.
            _phase = Phase::Open;
            receive(_head.sliced(end + 4));
            _head.clear();
            return;
        }
        receive(bytes);
    }

    void receive(const QByteArray &bytes)
    {
        auto messages = _reader.add(bytes);
        if (!messages) {
            fail(connectionLost());
            return;
        }
        for (const auto &message : *messages) {
            // Delivering a message can make the listener leave, so this is checked again before
            // each one in the batch.
            if (_closed || _phase != Phase::Open)
                return;
            switch (message.opcode) {
            case websocket::Opcode::Ping:
                _socket.write(websocket::clientFrame(websocket::Opcode::Pong, message.payload));
                break;
            case websocket::Opcode::Close:
                // Echoes the two-byte status code without the reason text. The disconnect that
                // follows reaches socketEnded in Open and so closes the stream without a failure.
                _socket.write(
                    websocket::clientFrame(websocket::Opcode::Close, message.payload.left(2)));
                _socket.disconnectFromHost();
                break;
            default:
                deliver(message.payload);
            }
        }
    }

    void deliver(const QByteArray &payload)
    {
        auto output = channel.lock();
        if (!output)
            return;
        // With an error code parse does not throw, so bad JSON becomes an error on the stream and
        // the connection stays up. Valid JSON that is not an object, such as [1], is dropped.
        boost::system::error_code error;
        boost::json::value value = boost::json::parse(
            std::string_view(payload.constData(), std::size_t(payload.size())), error);
        if (error)
            output->addError(std::make_exception_ptr(
                ApiFailure(QStringLiteral("A live update could not be read."))));
        else if (value.is_object())
            output->add(value.as_object());
    }

    void socketFailed(QAbstractSocket::SocketError error)
    {
        if (_phase == Phase::Open && error == QAbstractSocket::RemoteHostClosedError)
            return; // the end of the socket, not a failure
        if (_phase == Phase::Open)
            fail(connectionLost());
        else if (isTlsFailure(error))
            fail(ApiFailure(_socket.errorString())); // as the request core reports TLS failures
        else
            fail(unreachable());
    }

    void socketEnded()
    {
        // Before the upgrade is accepted a closed socket is a failure; afterwards it is the normal
        // end. Once the call has ended, end ignores either.
        if (_phase == Phase::Open)
            end();
        else
            fail(unreachable());
    }

    void fail(const ApiFailure &failure)
    {
        // Ends first: abort can emit disconnected at once, and socketEnded would then report its
        // own outcome in place of this failure.
        end(std::make_exception_ptr(failure));
        _socket.abort();
    }

    // Only the first end reaches the listener: its failure, if any, then the close.
    void end(std::exception_ptr failure = nullptr)
    {
        if (_closed || _phase == Phase::Ended)
            return;
        _phase = Phase::Ended;
        _timer.reset();
        if (auto output = channel.lock()) {
            if (failure)
                output->addError(failure);
            output->close();
        }
    }

    ApiFailure unreachable() const
    {
        return ApiFailure(
            QStringLiteral("Cannot reach the Go API at %1. Start the local Go server and retry.")
                .arg(_origin));
    }
    static ApiFailure connectionLost()
    {
        return ApiFailure(QStringLiteral(
            "The connection to the Go API was lost before the answer finished. Try again."));
    }

    QNetworkRequest _request;
    QString _origin;
    Clock &_clock;
    QSslSocket _socket;
    // Reads _request, which must therefore stay declared above it.
    bool _encrypted = _request.url().scheme() == QLatin1String("https");
    // Sent in the upgrade and checked against the answer, so it stays the same for the whole call.
    QByteArray _key = websocket::makeKey();
    QByteArray _head;
    websocket::FrameReader _reader;
    std::unique_ptr<ClockTimer> _timer;
    Phase _phase = Phase::Connecting;
    bool _closed = false;
};

} // namespace

EventStream<boost::json::object> openWebSocketEvents(
    QNetworkRequest request, QString origin, Clock &clock)
{
    // Deleted later: the last reference may go while one of its own slots runs.
    std::shared_ptr<WebSocketEventsCall> call(
        new WebSocketEventsCall(std::move(request), std::move(origin), clock),
        [](WebSocketEventsCall *c) { c->deleteLater(); });
    // Nothing connects until the stream runs start. No pause or resume is set, so pausing does not
    // stop the socket from being read.
    StreamControl control;
    control.start = [call] { call->start(); };
    control.cancel = [call] { return call->disconnect(); };
    control.abort = [call] { return call->disconnect(); };
    auto channel = std::make_shared<Channel>(std::move(control));
    call->channel = channel;
    return EventStream<boost::json::object>(channel);
}

// after goes out as a query item, so 41 gives ?after=41 on the run's path.
EventStream<boost::json::object> transcriptResearchEvents(
    OrvexApi &api, const QString &runId, qint64 after)
{
    const QString path = apiPath(u"/api/v1/transcript-research/runs/{}/events", {runId});
    return openWebSocketEvents(
        api.connection().prepareRequest(path, {{QStringLiteral("after"), QString::number(after)}}),
        api.originText(), api.clock());
}

} // namespace orvex
