/*
 * Runs one HTTP request whose answer body keeps arriving and hands its bytes to the subclass. send
 * yields the reply once the headers are in; from there readErrorBody gathers an answer whole, or
 * streamBody starts passing chunks to deliver. The stall timer restarts at each sign of progress
 * and ends a silent call through fail. shutdown sets _closed and lets go of the reply, so code
 * that goes on after a wait or a callback checks for that first.
 */
#include "app/core/streaming_call.h"

#include "app/core/api_connection.h"
#include "app/core/http_exchange.h"
#include "app/core/json_read.h"
#include "app/core/reply_wait.h"
#include "app/core/session_guard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace orvex {

namespace {

using namespace std::chrono_literals;

constexpr qsizetype errorBodyLimit = 1048576;
// What the library holds unread, and the most handed on at once: a stream the listener does
// not keep up with stops the socket instead of filling memory.
constexpr qint64 readBuffer = 64 * 1024;
// Waiting for headers has no limit of its own: the stall timer ends it.
constexpr Millis unbounded = std::chrono::hours(24 * 365);

// Chooses which sentence send throws when no HTTP status came: a listed code gives
// unreachableFailure, any other, such as a failed TLS handshake, connectionLostFailure.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

std::optional<QString> nonBlankText(const boost::json::object &body, std::string_view key)
{
    const auto *value = body.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = json::toQString(value->as_string());
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

ApiFailure unreachableFailure(const QString &origin)
{
    return ApiFailure(
        QStringLiteral("Cannot reach the Go API at %1. Start the local Go server and retry.")
            .arg(origin));
}

ApiFailure connectionLostFailure()
{
    return ApiFailure(QStringLiteral(
        "The connection to the Go API was lost before the answer finished. Try again."));
}

void rejectStreamAnswer(ApiConnection &connection, quint64 epoch, int status,
    const boost::json::object &body, bool parsed)
{
    if (status == 401) {
        connection.refuseSession(epoch);
        throw SessionExpired();
    }
    if (connection.latchUpgrade(status, body))
        throw UpgradeRequired();
    // A blank "message" falls through to "error": {"message": " ", "error": "Busy"} gives "Busy".
    QString message
        = nonBlankText(body, "message").value_or(nonBlankText(body, "error").value_or(QString()));
    if (message.isEmpty())
        message = parsed
            ? QStringLiteral("Request failed (%1).").arg(status)
            : QStringLiteral("The Go server returned an unexpected response (%1).").arg(status);
    throw ApiResponseFailure(message, status, body);
}

StreamingCall::StreamingCall(ApiConnection &connection, Millis stallTimeout)
    : _connection(&connection),
      _origin(connection.originText()),
      _clock(connection.clock()),
      _stallTimeout(stallTimeout)
{
}

StreamingCall::~StreamingCall()
{
    // shutdown calls none of the virtual output methods, whose overrides are already gone by now;
    // fail or finish would.
    shutdown();
}

void StreamingCall::armStall()
{
    if (_closed)
        return;
    _stall = _clock.singleShot(
        _stallTimeout, this, [this] { fail(std::make_exception_ptr(StreamStalled())); });
}

QCoro::Task<QNetworkReply *> StreamingCall::send(
    QNetworkRequest request, HttpMethod method, QByteArray body, OrvexSessionGuard *guard)
{
    armStall();
    if (_closed || !_connection)
        co_return nullptr;
    if (guard)
        guard->ensureCurrent();
    // Taken with no suspension before the sending, so it names the session this request goes out
    // under.
    _epoch = _connection->sessionEpoch();
    QNetworkReply *reply = sendRequest(_connection->network(), request, method, body);
    limitReadBuffer(reply, readBuffer);
    _reply = reply;
    const ReplyProgress progress = co_await waitForHeaders(reply, _clock, unbounded);
    if (_closed || progress == ReplyProgress::Gone || !_reply)
        co_return nullptr; // shutdown aborted and released the answer
    if (guard && !guard->current()) {
        reply->abort();
        guard->ensureCurrent();
    }
    // An error status such as 404 also sets reply->error(), so the status attribute decides: with
    // one, the reply goes back to the caller whatever its code.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw isConnectionError(reply->error()) ? unreachableFailure(_origin)
                                                : connectionLostFailure();
    armStall();
    co_return reply;
}

QCoro::Task<std::optional<QByteArray>> StreamingCall::readErrorBody()
{
    SharedResult<std::optional<QByteArray>> result;
    // Copies of a SharedResult share one state, so shutdown can wake the wait below with nullopt
    // through this member.
    _errorBody = result;
    auto collected = std::make_shared<QByteArray>();
    const auto collect = [this, collected] {
        if (!_reply)
            return false;
        *collected += _reply->readAll();
        if (collected->size() <= errorBodyLimit)
            return true;
        fail(std::make_exception_ptr(
            ApiFailure(QStringLiteral("The Go server sent an unexpectedly long answer."))));
        return false;
    };
    auto complete = [this, collected, collect, result]() mutable {
        // Takes what came after the last readyRead; false means the reply is gone or the call has
        // just failed.
        if (!collect())
            return;
        // A body the connection cut short could still parse as a whole answer.
        if (answerCutShort(*_reply, collected->size())) {
            fail(std::make_exception_ptr(connectionLostFailure()));
            return;
        }
        _stall.reset();
        result.setValue(*collected);
    };
    connect(_reply, &QNetworkReply::readyRead, this, [this, collect] {
        armStall();
        collect();
    });
    connect(_reply, &QNetworkReply::finished, this, complete);
    // finished is not emitted again for a reply that ended before the connection was made.
    if (_reply->isFinished())
        complete();
    co_return co_await result;
}

void StreamingCall::streamBody()
{
    _streaming = true;
    connect(_reply, &QNetworkReply::readyRead, this, &StreamingCall::readChunks);
    connect(_reply, &QNetworkReply::finished, this, &StreamingCall::bodyFinished);
    _bodyEnded = _reply->isFinished();
    // A pause made earlier left the stall timer running, because _streaming was still false;
    // calling pause again stops it.
    if (outputPaused())
        pause();
    else
        readChunks();
}

void StreamingCall::readChunks()
{
    if (_closed || _paused || !_reply)
        return;
    while (_reply && _reply->bytesAvailable() > 0) {
        const QByteArray chunk = _reply->read(readBuffer);
        _received += chunk.size();
        armStall();
        deliver(chunk);
        // deliver may run code that pauses or closes the call; after a pause the unread bytes stay
        // in the reply until resume.
        if (_closed || _paused)
            return;
    }
    // The end counts only once the buffer is drained: a reply that finishes while paused is ended
    // by resume.
    if (_bodyEnded && _reply) {
        if (answerCutShort(*_reply, _received))
            fail(std::make_exception_ptr(connectionLostFailure()));
        else
            finish();
    }
}

void StreamingCall::bodyFinished()
{
    _bodyEnded = true;
    readChunks();
}

void StreamingCall::pause()
{
    _paused = true;
    // Silence is expected while nothing is read, so it must not count as a stall. Before
    // streamBody the timer keeps running, since the answer is still awaited.
    if (_streaming)
        _stall.reset();
}

void StreamingCall::resume()
{
    _paused = false;
    if (_closed || !_streaming)
        return;
    armStall();
    readChunks();
}

// A guard that is no longer current replaces whatever failure came with its own message and status
// 401.
std::exception_ptr StreamingCall::describe(std::exception_ptr failure) const
{
    if (const auto *guard = describingGuard(); guard && !guard->current())
        return std::make_exception_ptr(ApiFailure(guard->message(), 401));
    return failure;
}

void StreamingCall::fail(std::exception_ptr failure)
{
    if (_closed)
        return;
    const std::exception_ptr described = describe(std::move(failure));
    shutdown();
    outputError(described);
    closeOutput();
}

void StreamingCall::finish()
{
    if (_closed)
        return;
    shutdown();
    closeOutput();
}

SharedResult<> StreamingCall::shutdown()
{
    _closed = true;
    _stall.reset();
    if (QNetworkReply *reply = _reply.data()) {
        // Cleared and disconnected before abort, which emits finished at once and would otherwise
        // re-enter this call's slots.
        _reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    if (_errorBody)
        _errorBody->setValue(std::nullopt);
    SharedResult<> done;
    done.setDone();
    return done;
}

// Unlike shutdown, this also closes the output; the stored result keeps a second abort from
// closing it again.
SharedResult<> StreamingCall::abort()
{
    if (!_aborted) {
        _aborted = shutdown();
        closeOutput();
    }
    return *_aborted;
}

} // namespace orvex
