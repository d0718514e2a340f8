#include "app/core/http_exchange.h"

#include "app/core/api_connection.h"
#include "app/core/api_failure.h"
#include "app/core/reply_wait.h"
#include "app/core/session_guard.h"
#include "app/core/streaming_call.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

namespace orvex {

std::optional<QByteArray> HttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

namespace {

// What the HTTP library holds unread before it stops reading the socket.
constexpr qint64 answerReadBuffer = 1024 * 1024;

bool isSendable(const QByteArray &value)
{
    return !std::any_of(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

} // namespace

ApiFailure answerTooLongFailure()
{
    return ApiFailure(QStringLiteral("The Go server sent an unexpectedly long answer."));
}

void limitReadBuffer(QNetworkReply *reply, qint64 size)
{
    // The library forgets a limit set before it has started the request (a request with a
    // body starts on the next turn), so it is set again once the request is out and when the
    // headers arrive.
    reply->setReadBufferSize(size);
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
        [reply, size] { reply->setReadBufferSize(size); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
        [reply, size] { reply->setReadBufferSize(size); });
}

bool answerCutShort(const QNetworkReply &reply, qint64 received)
{
    // Codes below the content errors are the socket's, TLS's and the proxy's; of those only
    // the proxy's sign-in also stands for a status (407).
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::ProtocolFailure
        || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied
            && error != QNetworkReply::ProxyAuthenticationRequiredError))
        return true;
    // The library may report a body cut short as the answer's error status, or even as
    // complete: the announced length decides where there is one. A 204 or 304 has no body
    // whatever it announces, and the library drops the length of a body it decompresses.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return status != 204 && status != 304 && length.isValid()
        && !reply.hasRawHeader("content-encoding") && received < length.toLongLong();
}

QNetworkReply *sendRequest(QNetworkAccessManager &network, const QNetworkRequest &request,
    HttpMethod method, const QByteArray &body)
{
    for (const QByteArray &name : request.rawHeaderList()) {
        if (!isSendable(name) || !isSendable(request.rawHeader(name)))
            throw ApiFailure(
                QStringLiteral("The Go server sent a value that cannot go into a request."));
    }
    if (!body.isEmpty())
        return network.sendCustomRequest(request, verbOf(method), body);
    // Without an upload device the library reports the request as sent; GET also honours
    // the read-buffer limit that way.
    if (method == HttpMethod::Get)
        return network.get(request);
    QNetworkRequest bodiless = request;
    bodiless.setRawHeader("Content-Length", "0");
    return network.sendCustomRequest(bodiless, verbOf(method));
}

QCoro::Task<HttpAnswer> exchange(ApiConnection &connection, QNetworkRequest request,
    HttpMethod method, QByteArray body, Millis timeout, std::function<void()> ensureAccount,
    OrvexSessionGuard *guard)
{
    QPointer<ApiConnection> self(&connection);
    const auto check = [&ensureAccount] {
        if (ensureAccount)
            ensureAccount();
    };
    Clock &clock = connection.clock();
    const QString origin = connection.originText();
    const quint64 epoch = connection.sessionEpoch();
    QPointer<QNetworkReply> reply = sendRequest(connection.network(), request, method, body);
    // An unfinished exchange is cut off; the reply goes with the manager on close, otherwise
    // when this call ends.
    const auto release = qScopeGuard([reply] {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    });
    limitReadBuffer(reply, answerReadBuffer);
    check();

    // The backend must accept the connection and take the request within 30 s; from then on
    // only the time-out for the headers counts.
    bool connectTimedOut = false;
    std::shared_ptr<ClockTimer> connectTimer
        = clock.singleShot(ApiConnection::kConnectTimeout, reply, [&connectTimedOut, reply] {
              connectTimedOut = true;
              reply->abort();
          });
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
        [timer = std::weak_ptr<ClockTimer>(connectTimer)] {
            if (auto running = timer.lock())
                running->cancel();
        });

    const auto ensureArrived = [&self](ReplyProgress progress) {
        if (!self || progress == ReplyProgress::Gone)
            throw ApiConnection::closedFailure();
        if (progress == ReplyProgress::TimedOut)
            throw self->timeoutFailure();
    };
    QCoro::Task<ReplyProgress> headers = waitForHeaders(reply, clock, timeout);
    ensureArrived(co_await std::move(headers));
    connectTimer.reset();
    if (connectTimedOut)
        throw unreachableFailure(origin);
    check();

    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        self->absorbCookies(*reply, epoch);
        if (guard)
            guard->acceptCookies();
    }

    // The body is taken as it arrives, in the pieces the library hands on, so that an answer
    // past the limit is cut off there and the whole is copied once, at the end.
    QList<QByteArray> pieces;
    qint64 received = 0;
    bool tooLong = false;
    const auto take = [&pieces, &received, &tooLong, reply] {
        QByteArray piece = reply->readAll();
        if (tooLong || piece.isEmpty())
            return;
        received += piece.size();
        if (received > kAnswerLimit) {
            tooLong = true;
            pieces.clear();
            reply->abort();
            return;
        }
        // The library's pieces come with room to spare, up to half as much again as they
        // hold; a long answer would keep all of it until the end.
        piece.squeeze();
        pieces.append(std::move(piece));
    };
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kAnswerLimit)
        throw answerTooLongFailure();
    take();
    const auto stopReading
        = qScopeGuard([reading = QObject::connect(reply, &QNetworkReply::readyRead, reply, take)] {
              QObject::disconnect(reading);
          });
    QCoro::Task<ReplyProgress> finished = waitForFinished(reply, clock, timeout);
    const ReplyProgress progress = co_await std::move(finished);
    if (!tooLong) {
        ensureArrived(progress);
        take();
    }
    if (tooLong)
        throw answerTooLongFailure();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw self->transportFailure(*reply);
    // Whatever the library made of it, a cut answer is an unreachable server, never an answer.
    if (answerCutShort(*reply, received))
        throw unreachableFailure(origin);
    QByteArray answerBody = pieces.size() == 1 ? pieces.takeFirst() : QByteArray();
    answerBody.reserve(received);
    for (const QByteArray &piece : std::exchange(pieces, {}))
        answerBody += piece;
    HttpAnswer answer {status.toInt(), std::move(answerBody), reply->rawHeaderPairs(), epoch};
    check();
    co_return answer;
}

} // namespace orvex
