/*
 * Serves HTTP on one client socket as a state machine. process() loops over readHead() and
 * readBody() until a request is complete, passes it to the handler and reads no further request
 * before that one is answered. answer() returns the connection to reading, handOver() leaves the
 * writing to the handler, and release() gives the socket away. A head that breaks the rules or
 * limits goes through refuse(), which moves to Closing and drops further input. One timer has two
 * uses: the deadline for a request and, after a refusal, the wait for a quiet client.
 */
#include "sample_backend/http_connection.h"

#include <QTcpSocket>

#include <variant>

namespace orvex::sample {

namespace {

// A refused connection still swallows what the client sends, so that the client reads the
// refusal rather than a reset: until the client is quiet this long, and at most kLinger.
constexpr std::chrono::milliseconds kQuiet {100};
constexpr std::chrono::milliseconds kLinger {1000};

struct Head {
    HttpRequest request;
    qsizetype contentLength = 0;
    bool expectsContinue = false;
    bool closes = false;
};

HttpResponse refusal(int status, const QString &sentence, const char *code)
{
    return HttpResponse::error(status, sentence, QString::fromLatin1(code));
}

HttpResponse requestTimedOut()
{
    return refusal(408, QStringLiteral("The request did not arrive in time."), "request_timeout");
}

HttpResponse malformed()
{
    return refusal(400, QStringLiteral("The request is not valid HTTP."), "bad_request");
}

HttpMethod methodOf(QByteArrayView token)
{
    static const std::pair<QByteArrayView, HttpMethod> methods[] {{"GET", HttpMethod::Get},
        {"HEAD", HttpMethod::Head}, {"POST", HttpMethod::Post}, {"PUT", HttpMethod::Put},
        {"PATCH", HttpMethod::Patch}, {"DELETE", HttpMethod::Delete},
        {"OPTIONS", HttpMethod::Options}};
    for (const auto &[name, method] : methods) {
        if (token == name)
            return method;
    }
    return HttpMethod::Unknown;
}

// Where the head ends (past its empty line) in `bytes`, or -1 while it has not ended.
qsizetype headEnd(QByteArrayView bytes)
{
    // Lines may end in \n or \r\n. For "GET / HTTP/1.1\r\n\r\n" the first \n is at 15 and \r\n
    // follows, so the head ends at 18, its full length.
    for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 1)) {
        if (bytes.sliced(at + 1).startsWith("\n"))
            return at + 2;
        if (bytes.sliced(at + 1).startsWith("\r\n"))
            return at + 3;
    }
    return -1;
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](char c) {
        return c <= ' ' || c >= 127 || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c);
    });
}

// The request line and headers, or the answer that refuses them.
std::variant<Head, HttpResponse> parseHead(QByteArrayView bytes, const ConnectionLimits &limits)
{
    QList<QByteArrayView> lines;
    for (QByteArrayView rest = bytes; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = rest.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
        rest = rest.sliced(end + 1);
    }
    if (lines.isEmpty())
        return malformed();
    // Each single space splits, so a doubled space gives a fourth, empty part and the request line
    // is refused.
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> split;
        for (QByteArrayView rest = lines.first();;) {
            const qsizetype space = rest.indexOf(' ');
            split.append(space < 0 ? rest : rest.first(space));
            if (space < 0)
                return split;
            rest = rest.sliced(space + 1);
        }
    }();
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/'))
        return malformed();
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        return parts[2].startsWith("HTTP/")
            ? refusal(505, QStringLiteral("Only HTTP/1.1 is served."), "http_version")
            : malformed();

    Head head;
    head.request.method = methodOf(parts[0]);
    head.request.url = QUrl::fromEncoded(parts[1].toByteArray());
    if (!head.request.url.isValid())
        return malformed();
    std::optional<qsizetype> contentLength;
    for (QByteArrayView line : lines.sliced(1)) {
        const qsizetype colon = line.indexOf(':');
        // Also refuses a space before the colon and a header continued on an indented line, as a
        // name with a space is no token.
        if (colon <= 0 || !isToken(line.first(colon)))
            return malformed();
        const QByteArray name = line.first(colon).toByteArray();
        const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // Digits only, so "+5" and "-1" are refused; toLongLong() clears `ok` for a number too
            // large for 64 bits.
            bool ok = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            const qsizetype length = ok ? value.toLongLong(&ok) : 0;
            // A repeated length is accepted when it is equal; two different ones would leave the
            // end of the body in doubt.
            if (!ok || (contentLength && *contentLength != length))
                return malformed();
            contentLength = length;
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            return refusal(411, QStringLiteral("Send the request body with a Content-Length."),
                "length_required");
        }
        head.request.headers.append({name, value});
    }
    head.contentLength = contentLength.value_or(0);
    // Checked before 100 Continue is sent or the body is read, and it bounds the reserve() in
    // readHead().
    if (head.contentLength > limits.maxBodyBytes)
        return refusal(413,
            QStringLiteral("The request body is larger than the %1 bytes this server accepts.")
                .arg(limits.maxBodyBytes),
            "body_too_large");
    head.expectsContinue
        = head.request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
    const QByteArray connection = head.request.header("connection").toLower();
    head.closes = connection.contains("close")
        || (parts[2] == "HTTP/1.0" && !connection.contains("keep-alive"));
    return head;
}

} // namespace

HttpConnection::HttpConnection(
    QTcpSocket *socket, const ConnectionLimits &limits, RequestHandler onRequest)
    : QObject(socket), _socket(socket), _limits(limits), _onRequest(std::move(onRequest))
{
    _deadline.setSingleShot(true);
    _deadline.setInterval(_limits.requestTimeout);
    connect(&_deadline, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(_socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
    connect(_socket, &QTcpSocket::disconnected, this, [this] {
        _deadline.stop();
        _socket->deleteLater();
    });
    waitForRequest();
    // Bytes may have arrived before readyRead was connected, and no signal would come for them.
    // The handler can therefore run before the constructor returns.
    process();
}

bool HttpConnection::isUpgrade(const HttpRequest &request)
{
    return !request.header("upgrade").isEmpty()
        && request.header("connection").toLower().contains("upgrade");
}

void HttpConnection::answer(const HttpResponse &response)
{
    // An answer that comes after the connection was refused, evicted or handed over is dropped.
    if (_state != State::Handling)
        return;
    if (_closeAfterAnswer) {
        _socket->write(response.bytes(true));
        _state = State::Closing;
        _socket->disconnectFromHost();
        return;
    }
    _socket->write(response.bytes());
    waitForRequest();
    // Inside process() the loop goes on by itself; an answer given later must start it, as bytes
    // already buffered bring no new readyRead.
    if (!_processing)
        process();
}

void HttpConnection::handOver()
{
    _state = State::HandedOver;
}

// The disconnected handler is removed with the other connections, so from here whoever takes the
// socket must delete it. deleteLater() is needed because the request handler may call this from
// within readHead(), which still has to return through this object.
void HttpConnection::release()
{
    _deadline.stop();
    _socket->disconnect(this);
    _state = State::HandedOver;
    deleteLater();
}

void HttpConnection::refuse(const HttpResponse &response)
{
    refuse(response.bytes(true));
}

void HttpConnection::refuse(const QByteArray &rawAnswer)
{
    _state = State::Closing;
    _socket->write(rawAnswer);
    // Closes after 100 ms of silence; discard() restarts the wait whenever bytes come. A client
    // sending every 50 ms would hold it open, so the timer below closes at 1000 ms regardless.
    // That timer is tied to the socket and does not fire once it is gone.
    _deadline.start(kQuiet);
    discard();
    QTimer::singleShot(kLinger, _socket, [socket = _socket] { socket->disconnectFromHost(); });
}

bool HttpConnection::waitingForRequest() const
{
    return _state == State::ReadingHead || _state == State::ReadingBody;
}

void HttpConnection::evict()
{
    // In ReadingBody the head has already left the socket, so an empty buffer does not mean that
    // nothing was sent.
    const bool begun = _state == State::ReadingBody || _socket->bytesAvailable() > 0;
    _deadline.stop();
    _state = State::Closing;
    if (begun)
        _socket->write(requestTimedOut().bytes(true));
    _socket->disconnectFromHost();
}

void HttpConnection::process()
{
    // Tells answer() that the loop is running, so requests sent back to back are handled in turn
    // and not by nested calls.
    _processing = true;
    for (bool progress = true; progress;) {
        switch (_state) {
        case State::ReadingHead:
            progress = readHead();
            break;
        case State::ReadingBody:
            progress = readBody();
            break;
        case State::HandedOver:
            progress = _socket->bytesAvailable() > 0;
            if (progress)
                waitForRequest();
            break;
        case State::Handling:
            // The next request waits for this answer; a client that sends on regardless goes.
            if (_socket->bytesAvailable() > _limits.maxHeadBytes + _limits.maxBodyBytes)
                _socket->abort();
            progress = false;
            break;
        case State::Closing:
            discard();
            progress = false;
            break;
        }
    }
    _processing = false;
}

bool HttpConnection::readHead()
{
    // Empty lines before a request line are allowed.
    char next = 0;
    while (_socket->peek(&next, 1) == 1 && (next == '\r' || next == '\n'))
        _socket->skip(1);
    if (_socket->bytesAvailable() == 0)
        return false;
    // Peeked, not read: an unfinished head stays in the socket and is scanned again from its start
    // when more arrives. The one byte past the limit tells a head that is too large from one that
    // may still end.
    const QByteArray bytes
        = _socket->peek(std::min<qint64>(_socket->bytesAvailable(), _limits.maxHeadBytes + 1));
    const qsizetype end = headEnd(bytes);
    if (end < 0 || end > _limits.maxHeadBytes) {
        if (bytes.size() > _limits.maxHeadBytes)
            refuse(refusal(
                431, QStringLiteral("The request headers are too large."), "headers_too_large"));
        return false;
    }
    auto parsed = parseHead(QByteArrayView(bytes).first(end), _limits);
    if (auto *answer = std::get_if<HttpResponse>(&parsed)) {
        refuse(*answer);
        return false;
    }
    Head &head = std::get<Head>(parsed);
    if (isUpgrade(head.request)) {
        // The head stays in the socket for the WebSocket handshake.
        _deadline.stop();
        _state = State::Handling;
        _onRequest(*this, std::move(head.request));
        // Ends the loop: after release() the state is HandedOver, and another round would take the
        // unread head for a new request.
        return false;
    }
    _socket->skip(end);
    if (head.expectsContinue && head.contentLength > 0)
        _socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    _request = std::move(head.request);
    _request.body.reserve(head.contentLength);
    _bodyLeft = head.contentLength;
    _closeAfterAnswer = head.closes;
    _state = State::ReadingBody;
    // Goes on at once even without a body, so that readBody() hands the request on.
    return true;
}

bool HttpConnection::readBody()
{
    if (_bodyLeft > 0) {
        // Takes no more than this body, so a following request stays in the socket: with 10 bytes
        // left and 14 available, 4 remain.
        const qsizetype size = std::min(_bodyLeft, qsizetype(_socket->bytesAvailable()));
        const qsizetype at = _request.body.size();
        _request.body.resize(at + size);
        const qsizetype read = _socket->read(_request.body.data() + at, size);
        _request.body.resize(at + std::max<qsizetype>(read, 0));
        _bodyLeft -= std::max<qsizetype>(read, 0);
        if (_bodyLeft > 0)
            return false;
    }
    _deadline.stop();
    // Set before the call, since answer() ignores any other state and the handler may answer at
    // once.
    _state = State::Handling;
    _onRequest(*this, std::exchange(_request, {}));
    return true;
}

void HttpConnection::waitForRequest()
{
    _state = State::ReadingHead;
    _closeAfterAnswer = false;
    _waitingSince = std::chrono::steady_clock::now();
    // Runs until the body is complete and is not restarted by arriving bytes: with 10 seconds, a
    // client that starts sending after 9 has 1 left for the whole request.
    _deadline.start();
}

void HttpConnection::timedOut()
{
    switch (_state) {
    case State::ReadingHead:
        if (_socket->bytesAvailable() == 0) {
            // Idle between requests: nothing to answer.
            _state = State::Closing;
            _socket->disconnectFromHost();
            return;
        }
        [[fallthrough]];
    case State::ReadingBody:
        refuse(requestTimedOut());
        return;
    case State::Closing:
        _socket->disconnectFromHost(); // the refused client has stopped sending
        return;
    case State::Handling:
    case State::HandedOver:
        return;
    }
}

void HttpConnection::discard()
{
    if (_socket->skip(_socket->bytesAvailable()) > 0)
        _deadline.start(kQuiet);
}

} // namespace orvex::sample
